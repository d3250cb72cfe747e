#pragma once
// How long this process has been running, counted from the kernel's start
// of it rather than from main(): the dynamic loader and static constructors
// are part of a cold start too.

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

// The start time out of a /proc/<pid>/stat line: field 22, in clock ticks
// since boot. The command name (field 2) may hold spaces and parentheses,
// so fields are counted from its last ')'. Nothing when the line is not one.
std::optional<std::uint64_t> ParseProcStatStartTicks(std::string_view line);

// Milliseconds since the kernel started this process, from /proc/self/stat
// against the boot-time clock. The kernel keeps the start in clock ticks
// (10 ms on most systems), so this is that coarse; nothing where /proc is
// missing. A parent that noted MonotonicNanoseconds() just before starting
// the process gets the exact figure from the child's own reading.
std::optional<double> MillisecondsSinceProcessStart();

// CLOCK_MONOTONIC (std::chrono::steady_clock) in nanoseconds: one clock for
// every process on the machine, so a parent can compare a child's reading.
std::int64_t MonotonicNanoseconds();

} // namespace engine
