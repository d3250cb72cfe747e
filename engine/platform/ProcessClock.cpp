/*
 * Finds the process's age by subtracting its start time, parsed from /proc/self/stat, from the
 * boot-time clock. Parsing is kept apart from reading so it can work on any line of text.
 */
#include "engine/platform/ProcessClock.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fstream>
#include <string>
#include <time.h>
#include <unistd.h>

namespace engine {
namespace {

// Fields after the command name begin with field 3 (the state letter).
constexpr int kFirstFieldAfterName = 3;
constexpr int kStartTimeField = 22;

} // namespace

std::optional<std::uint64_t> ParseProcStatStartTicks(std::string_view line)
{
    const auto close = line.rfind(')');
    // Searching from the end finds the bracket that closes the name even when the name contains
    // brackets.
    if (close == std::string_view::npos || line.find('(') > close) return std::nullopt;
    std::string_view rest = line.substr(close + 1);
    int field = kFirstFieldAfterName;
    // After "7 (a b) S 1", the rest is " S 1": S is counted as field 3 and 1 as field 4.
    for (;;) {
        const auto begin = rest.find_first_not_of(' ');
        if (begin == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(begin);
        // The last token has no space after it; find then gives npos, which min cuts to the
        // remaining length.
        const auto end = std::min(rest.find(' '), rest.size());
        const std::string_view token = rest.substr(0, end);
        if (field == kStartTimeField) {
            std::uint64_t ticks = 0;
            const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), ticks);
            // from_chars stops at the first non-digit, so the pointer check is what refuses "12x".
            if (ec != std::errc() || ptr != token.data() + token.size()) return std::nullopt;
            return ticks;
        }
        rest.remove_prefix(end);
        ++field;
    }
}

std::optional<double> MillisecondsSinceProcessStart()
{
    std::ifstream stat("/proc/self/stat");
    std::string line;
    if (!stat || !std::getline(stat, line)) return std::nullopt;
    const auto ticks = ParseProcStatStartTicks(line);
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    timespec now{};
    // CLOCK_BOOTTIME includes time spent suspended, as the kernel's start time does. With 100
    // ticks per second, 250 ticks become 2500 ms.
    if (!ticks || ticksPerSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return std::nullopt;
    const double nowMs = static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    const double startMs = static_cast<double>(*ticks) * 1e3 / static_cast<double>(ticksPerSecond);
    return nowMs - startMs;
}

std::int64_t MonotonicNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace engine
