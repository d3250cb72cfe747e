#pragma once
// The options that make a run reproducible: a fixed game clock, and
// recording or replaying a session.

#include <cstdint>
#include <optional>
#include <string>

namespace CLI {
class App;
}

struct SessionOptions {
    // --clock-start: the game's UTC clock starts here (ticks since 1970) and
    // moves only with the frames.
    std::optional<std::int64_t> clockStart;
    std::string record;
    std::string replay;
};

// Parses "2026-12-25T12:00:00Z" (seconds may carry a fraction) or a number
// of seconds since 1970-01-01 into ticks; nothing when it is neither.
std::optional<std::int64_t> ParseClockStart(const std::string& text);

// Registers --clock-start, --record and --replay on app.
void AddSessionOptions(CLI::App& app, SessionOptions& out);
