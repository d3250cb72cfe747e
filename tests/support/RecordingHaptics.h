#pragma once
// A haptics device that only writes down what it was asked to play, installed
// for its own lifetime (the one before it is put back afterwards).

#include "engine/platform/Haptics.h"

#include <algorithm>
#include <vector>

namespace test_support {

class RecordingHaptics {
public:
    RecordingHaptics()
        : previous(engine::Haptics::SetDevice([this](engine::HapticPulse pulse) { pulses.push_back(pulse); }))
    {
    }
    ~RecordingHaptics() { engine::Haptics::SetDevice(std::move(previous)); }
    RecordingHaptics(const RecordingHaptics&) = delete;
    RecordingHaptics& operator=(const RecordingHaptics&) = delete;

    int Count(engine::HapticPulse pulse) const
    {
        return static_cast<int>(std::count(pulses.begin(), pulses.end(), pulse));
    }

    std::vector<engine::HapticPulse> pulses;

private:
    engine::Haptics::Device previous;
};

} // namespace test_support
