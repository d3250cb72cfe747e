#pragma once
// Runs the game's frames the way the platform runs a program's main loop.
// On the desktop frames follow one another here, and RunFrames returns what
// `last` returns. In a browser the page calls one frame per animation frame;
// RunFrames hands the loop to the browser and never returns to its caller,
// whose locals stay alive for the frames to use.

#include <functional>

namespace engine {

// Calls `frame` until it returns false, then `last` once (the session's end:
// saving, the exit code).
int RunFrames(const std::function<bool()>& frame, const std::function<int()>& last);

} // namespace engine
