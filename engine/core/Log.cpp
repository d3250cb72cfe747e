/*
 * Sends each message first to the innermost live Capture, if there is one, and then to a stderr
 * console logger created on first use.
 */
#include "engine/core/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace engine::log {
namespace {

Capture* activeCapture = nullptr;

spdlog::logger& Console()
{
    // stderr, so that stdout stays free for the automation protocol.
    static auto logger = [] {
        auto l = spdlog::stderr_color_st("drift-garage");
        l->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
        l->set_level(spdlog::level::info);
        return l;
    }();
    return *logger;
}

spdlog::level::level_enum ToSpdlog(Level level)
{
    switch (level) {
    case Level::Debug: return spdlog::level::debug;
    case Level::Info: return spdlog::level::info;
    case Level::Warn: return spdlog::level::warn;
    case Level::Error: return spdlog::level::err;
    }
    return spdlog::level::info;
}

} // namespace

void Write(Level level, std::string_view message)
{
    if (activeCapture) {
        activeCapture->lines.emplace_back(message);
        activeCapture->levels.push_back(level);
    }
    // The message goes in as an argument, not as the format, so braces in it are printed as they
    // stand.
    Console().log(ToSpdlog(level), "{}", message);
}

void SetConsoleLevel(Level level) { Console().set_level(ToSpdlog(level)); }

Capture::Capture() : outer(activeCapture) { activeCapture = this; }
// Restoring outer makes the enclosing capture record again, so nested captures must end in reverse
// order of their creation.
Capture::~Capture() { activeCapture = outer; }

bool Capture::Contains(std::string_view text) const
{
    for (const auto& line : lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

} // namespace engine::log
