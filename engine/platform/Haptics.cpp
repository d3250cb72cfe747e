/*
 * Keeps one installed device for the whole program in a function-local static, built on first use;
 * Play does nothing while it is empty.
 */
#include "engine/platform/Haptics.h"

#include <utility>

namespace engine {

namespace {

Haptics::Device& InstalledDevice()
{
    static Haptics::Device device;
    return device;
}

} // namespace

void Haptics::Play(HapticPulse pulse)
{
    if (const Device& device = InstalledDevice()) device(pulse);
}

Haptics::Device Haptics::SetDevice(Device device) { return std::exchange(InstalledDevice(), std::move(device)); }

} // namespace engine
