#include "engine/core/UtcClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

namespace {

class FixedClock final : public engine::UtcClock {
public:
    std::int64_t NowTicks() const override { return 1'700'000'000LL * engine::kTicksPerSecond; }
};

} // namespace

// An offset the tick count cannot hold is refused and the clock keeps the
// one it had; any offset it can hold moves the time by exactly that much.
TEST(OffsetUtcClock, RefusesOffsetsTheTicksCannotHold)
{
    engine::OffsetUtcClock clock(std::make_unique<FixedClock>(), 60);
    const double max = engine::OffsetUtcClock::maxOffsetSeconds;
    for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300, std::nextafter(max, 2 * max)}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(clock.SetOffsetSeconds(bad), std::out_of_range);
        EXPECT_EQ(clock.NowTicks(), (1'700'000'000LL + 60) * engine::kTicksPerSecond);
    }
    for (double good : {-max, max, 0.5, -86400.0}) {
        clock.SetOffsetSeconds(good);
        EXPECT_EQ(clock.NowTicks(), 1'700'000'000LL * engine::kTicksPerSecond +
                                        static_cast<std::int64_t>(good * engine::kTicksPerSecond));
    }
    EXPECT_THROW(engine::OffsetUtcClock(std::make_unique<FixedClock>(), std::nan("")), std::out_of_range);
}
