#pragma once
// Whether the desktop has a display to open a window on, asked before SDL
// is. Left to itself SDL tries Wayland, which prints its own complaint about
// XDG_RUNTIME_DIR, and then settles on its offscreen driver: a window nobody
// can see, and a game that runs on for ever without a word.

#include "engine/platform/Platform.h"

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// No window can be opened: nothing to show it on. what() says why, in a few
// words, for the launcher to complete with what the player can do instead.
class NoDisplayError : public PlatformError {
public:
    using PlatformError::PlatformError;
};

// What decides where SDL can show a window; an empty text is an unset variable.
struct DisplayEnvironment {
    std::string display;        // DISPLAY (X11)
    std::string waylandDisplay; // WAYLAND_DISPLAY
    std::string videoDriver;    // SDL_VIDEODRIVER: the user's own choice, taken as it is
    // A Wayland compositor's socket at its default name, $XDG_RUNTIME_DIR/wayland-0,
    // which Wayland clients connect to when WAYLAND_DISPLAY is unset.
    bool defaultWaylandSocket = false;
};

DisplayEnvironment CurrentDisplayEnvironment();

// Why no window can be opened, or nothing when SDL may try.
std::optional<std::string> NoDisplayReason(const DisplayEnvironment& env);

// SDL drivers that open no visible window; SDL falls back to "offscreen"
// when nothing else starts.
bool IsInvisibleVideoDriver(std::string_view sdlDriver);

} // namespace engine
