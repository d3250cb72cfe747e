#pragma once
// The browser's side of RunFrames (engine/platform/MainLoop.h).

namespace engine::web {

// Runs one frame of the loop RunFrames handed to the browser, outside the
// browser's animation frames (a page about to be hidden gets none). Does
// nothing before RunFrames or after its last frame.
void RunFrameNow();

} // namespace engine::web
