#pragma once
// The window and its input as the frame loop sees them: events in, frames
// out. SdlPlatform opens a real window; HeadlessPlatform has none (and, when
// asked, an offscreen GL context so headless runs can take screenshots).
//
// One frame of the loop (engine::FrameLoop):
//   double dt = platform.WaitNextFrame();  // in a browser: only measures
//   platform.PollEvents(input);            // begins input's frame
//   world.Step(float(dt));                 // its Render phase draws, then
//   platform.Present();                    // shows the frame

#include "engine/core/InputEvent.h"

#include <stdexcept>

namespace engine {

class PlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct WindowSize {
    int width = 0;
    int height = 0;
    constexpr bool operator==(const WindowSize&) const = default;
};

class Platform {
public:
    virtual ~Platform() = default;

    // Starts input's frame (InputFrame::BeginFrame) and appends every event
    // that arrived since the last call. Pointer positions are in drawable
    // pixels, origin top-left, the space the UI is drawn in.
    virtual void PollEvents(InputFrame& input) = 0;
    // Size in pixels of what the renderer draws into (larger than the window
    // on high-density screens).
    virtual WindowSize DrawableSize() const = 0;
    // True when a GL context is current on this thread, so a GlRenderer can be made.
    virtual bool HasGlContext() const = 0;
    // Shows the frame just rendered. Read screenshots back before this.
    virtual void Present() = 0;
    // Waits until the next frame is due (about 60 per second) and returns the
    // real seconds since the previous call.
    virtual double WaitNextFrame() = 0;

    // Between a delivered Pause and its Resume (a loop may stop drawing then).
    virtual bool Paused() const = 0;
    // A Quit has been delivered.
    virtual bool QuitRequested() const = 0;
};

} // namespace engine
