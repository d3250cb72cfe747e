#pragma once
// A short buzz of the device for the moments a player should feel: a drift
// starting and a merge landing. The game says which moment; the platform's
// device decides how it feels. With no device installed (the desktop) it
// does nothing. Main thread; never blocks and never fails.

#include <functional>

namespace engine {

enum class HapticPulse { DriftStart, MergeLanded };

class Haptics {
public:
    using Device = std::function<void(HapticPulse)>;

    static void Play(HapticPulse pulse);
    // Installs the device (an empty one: none) and gives back the one it
    // replaces, so a test's stand-in can put the old one back.
    static Device SetDevice(Device device);
};

} // namespace engine
