#pragma once
// Runs the game's frames the way the platform runs a program's main loop.
// On the desktop frames follow one another here, and RunFrames returns what
// `last` returns. In a browser the page calls one frame per animation frame,
// and RunFrames returns 0 at once, before the first frame: the loop keeps
// `frame` and `last` (and what they own) for as long as the page runs them.
// So nothing the frames use may live on the caller's stack. (A local kept
// past the call by not returning does not survive either: leaving the call
// unwinds the WebAssembly stack through the exception wrappers, which reset
// the stack pointer, and the page's later calls write over those locals.)

#include <functional>

namespace engine {

// Calls `frame` until it returns false, then `last` once (the session's end:
// saving, the exit code).
int RunFrames(std::function<bool()> frame, std::function<int()> last);

} // namespace engine
