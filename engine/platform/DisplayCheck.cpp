/*
 * Takes a snapshot of the environment variables and socket that decide where a window can appear,
 * and judges only that snapshot, so NoDisplayReason gives the same answer for a DisplayEnvironment
 * filled in by hand.
 */
#include "engine/platform/DisplayCheck.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace engine {

namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

DisplayEnvironment CurrentDisplayEnvironment()
{
    DisplayEnvironment env;
    env.display = Env("DISPLAY");
    env.waylandDisplay = Env("WAYLAND_DISPLAY");
    env.videoDriver = Env("SDL_VIDEODRIVER");
    const std::string runtimeDir = Env("XDG_RUNTIME_DIR");
    std::error_code ignored;
    // An empty runtimeDir is ruled out first, or the path would be a relative "wayland-0" in the
    // working directory. The error_code overload reports an unreadable directory as false instead
    // of throwing.
    env.defaultWaylandSocket = !runtimeDir.empty() && std::filesystem::exists(std::filesystem::path(runtimeDir) / "wayland-0", ignored);
    return env;
}

std::optional<std::string> NoDisplayReason(const DisplayEnvironment& env)
{
    if (!env.videoDriver.empty() || !env.display.empty() || !env.waylandDisplay.empty() || env.defaultWaylandSocket) return std::nullopt;
    return "no display found (DISPLAY and WAYLAND_DISPLAY are not set)";
}

bool IsInvisibleVideoDriver(std::string_view sdlDriver) { return sdlDriver == "offscreen" || sdlDriver == "dummy"; }

} // namespace engine
