#include "engine/platform/web/WebHaptics.h"

#include "engine/platform/Haptics.h"

#include <emscripten.h>

namespace engine::web {

namespace {

// Short enough to feel like a tick under the finger, not an alert.
constexpr int kDriftStartMs = 15;
constexpr int kMergeLandedMs = 35;

int PulseMs(HapticPulse pulse)
{
    switch (pulse) {
    case HapticPulse::DriftStart: return kDriftStartMs;
    case HapticPulse::MergeLanded: return kMergeLandedMs;
    }
    return 0;
}

} // namespace

void InstallHaptics()
{
    Haptics::SetDevice([](HapticPulse pulse) {
        // Before the player's first touch the browser refuses vibration and
        // says so in the console on every call: ask only once it would work.
        EM_ASM(
            {
                if (typeof navigator.vibrate !== 'function') return;
                if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return;
                navigator.vibrate($0);
            },
            PulseMs(pulse));
    });
}

} // namespace engine::web
