#pragma once
// A UTC clock that moves only with the frames: it starts at a given time and
// advances by each frame's duration, so a run with the same frames reads
// the same times (time stamps, the day change, offline earnings) on any
// machine. Time is summed in seconds and rounded to ticks once, so many
// short frames do not drift from their sum.

#include "engine/core/UtcClock.h"

#include <cmath>
#include <cstdint>

namespace engine {

class SteppedUtcClock final : public UtcClock {
public:
    explicit SteppedUtcClock(std::int64_t startTicks) : start(startTicks) {}
    std::int64_t NowTicks() const override { return start + static_cast<std::int64_t>(std::llround(elapsed * kTicksPerSecond)); }
    void Advance(double seconds) { elapsed += seconds; }
    std::int64_t StartTicks() const { return start; }

private:
    std::int64_t start;
    double elapsed = 0;
};

} // namespace engine
