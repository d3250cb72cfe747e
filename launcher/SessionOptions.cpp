/*
 * Registers the options for a repeatable run and reads the clock's start time. ParseClockStart
 * tries the date form first and falls back to plain seconds, and both end as ticks:
 * 1970-01-02T00:00:00Z and 86400 give the same result. It serves as the check on --clock-start and
 * again in the callback that stores the value. AddSessionOptions also sets which options cannot be
 * combined, so the caller has to register its own first.
 */
#include "launcher/SessionOptions.h"

#include "engine/core/UtcClock.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <ctime>

std::optional<std::int64_t> ParseClockStart(const std::string& text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, consumed = 0;
    double second = 0;
    // %n adds nothing to the returned count, so six means every field was read; consumed then
    // marks where the text after the seconds begins.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%lf%n", &year, &month, &day, &hour, &minute, &second, &consumed) == 6) {
        const std::string rest = text.substr(static_cast<std::size_t>(consumed));
        // The rest must be exactly Z. The seconds test is a negated range so that nan, which %lf
        // can read, fails it too.
        if (rest != "Z" || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || !(second >= 0 && second < 60) ||
            year < 1970 || year > 9999)
            return std::nullopt;
        std::tm parts{};
        parts.tm_year = year - 1900;
        parts.tm_mon = month - 1;
        parts.tm_mday = day;
        parts.tm_hour = hour;
        parts.tm_min = minute;
        // timegm reads the fields as UTC, so the machine's time zone has no effect.
        const std::time_t whole = timegm(&parts);
        // timegm rolls 31 February over into March: refuse what it changed.
        if (parts.tm_mday != day || parts.tm_mon != month - 1) return std::nullopt;
        return static_cast<std::int64_t>(whole) * engine::kTicksPerSecond + std::llround(second * engine::kTicksPerSecond);
    }
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    // For an empty text strtod also leaves end on the terminator, hence the separate test.
    // 2026-12-25 stops at the first dash and is refused.
    if (text.empty() || *end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > 253402300799.0) return std::nullopt;
    return std::llround(seconds * engine::kTicksPerSecond);
}

void AddSessionOptions(CLI::App& app, SessionOptions& out)
{
    app.add_option_function<std::string>(
           "--clock-start",
           [&out](const std::string& v) { out.clockStart = ParseClockStart(v); },
           "Fix the game's UTC clock: it starts at this time (2026-12-25T12:00:00Z, or seconds since 1970) and moves only "
           "with the frames, so the same frames read the same times")
        ->check([](const std::string& v) {
            // To CLI11 an empty string means the value is accepted.
            return ParseClockStart(v) ? std::string() : std::string("expected a UTC time like 2026-12-25T12:00:00Z or seconds since 1970");
        });
    CLI::Option* record = app.add_option("--record", out.record,
                                         "Write everything that reaches the game from outside, frame by frame, to this file (see README)");
    CLI::Option* replay = app.add_option("--replay", out.replay,
                                         "Play a recorded session back (headless, or in a window to watch it) and stop at the first "
                                         "frame whose state differs from the recording")
                              ->check(CLI::ExistingFile);
    record->excludes(replay);
    // A replay takes these from the recording.
    for (const char* name : {"--automation", "--seed", "--clock-offset", "--ad-id", "--exit-when-interactive", "--window", "--autopilot"})
        if (CLI::Option* other = app.get_option_no_throw(name)) replay->excludes(other);
    if (CLI::Option* start = app.get_option_no_throw("--clock-start")) replay->excludes(start);
}
