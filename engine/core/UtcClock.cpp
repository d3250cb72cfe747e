/*
 * Reads the system clock and converts its time since the epoch to whole ticks, dropping any finer
 * remainder.
 */
#include "engine/core/UtcClock.h"

#include <chrono>

namespace engine {

std::int64_t SystemUtcClock::NowTicks() const
{
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, kTicksPerSecond>>;
    return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace engine
