#pragma once
// Wall-clock UTC time in 100-nanosecond ticks since 1970-01-01 00:00:00.
// The game asks an injected clock, so tests can set the time.

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace engine {

inline constexpr std::int64_t kTicksPerSecond = 10'000'000;

class UtcClock {
public:
    virtual ~UtcClock() = default;
    virtual std::int64_t NowTicks() const = 0;
};

class SystemUtcClock final : public UtcClock {
public:
    std::int64_t NowTicks() const override;
};

// A clock that stands still until told to move.
class ManualUtcClock final : public UtcClock {
public:
    explicit ManualUtcClock(std::int64_t ticks = 0) : ticks(ticks) {}
    std::int64_t NowTicks() const override { return ticks; }
    void SetTicks(std::int64_t value) { ticks = value; }
    void SetSeconds(double seconds) { ticks = static_cast<std::int64_t>(seconds * kTicksPerSecond); }
    void AdvanceSeconds(double seconds) { ticks += static_cast<std::int64_t>(seconds * kTicksPerSecond); }

private:
    std::int64_t ticks;
};

} // namespace engine

namespace engine {

// Another clock shifted by a settable number of seconds: lets a tester try
// absences and day changes without touching the machine's clock.
class OffsetUtcClock final : public UtcClock {
public:
    // About 317 years either way: far past any test of the day change or of
    // offline earnings, and far inside the 64-bit tick count.
    static constexpr double maxOffsetSeconds = 1e10;

    explicit OffsetUtcClock(std::unique_ptr<UtcClock> base, double offsetSeconds = 0) : base(std::move(base)) { SetOffsetSeconds(offsetSeconds); }
    std::int64_t NowTicks() const override { return base->NowTicks() + offsetTicks; }
    // Throws std::out_of_range for a value that is not finite or lies past
    // maxOffsetSeconds: the tick count would overflow.
    void SetOffsetSeconds(double seconds)
    {
        if (!(std::fabs(seconds) <= maxOffsetSeconds)) throw std::out_of_range("OffsetUtcClock: clock offset out of range");
        offsetTicks = static_cast<std::int64_t>(seconds * kTicksPerSecond);
    }
    double OffsetSeconds() const { return static_cast<double>(offsetTicks) / kTicksPerSecond; }
    UtcClock& Base() { return *base; }

private:
    std::unique_ptr<UtcClock> base;
    std::int64_t offsetTicks = 0;
};

} // namespace engine
