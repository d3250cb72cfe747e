#pragma once
// The browser's window: the page's canvas, in portrait, as large as the page
// allows and letterboxed on a landscape screen, drawn at the screen's pixel
// density through WebGL 2 (OpenGL ES 3.0). The mouse and touches are the
// finger, Escape is Back, and the page going out of sight (another tab, a
// locked phone, the page being left) is the app's pause, which saves.
//
// The browser calls the frames (MainLoop.h), so WaitNextFrame never waits:
// it only measures the time since the last frame.

#include "engine/platform/Platform.h"
#include "engine/platform/SdlEventTranslator.h"

#include <memory>

namespace engine {

class SdlGlWindow;

class WebPlatform final : public Platform {
public:
    // Throws PlatformError when the page offers no WebGL 2 context.
    WebPlatform();
    ~WebPlatform() override;

    void PollEvents(InputFrame& input) override;
    WindowSize DrawableSize() const override;
    bool HasGlContext() const override { return true; }
    void Present() override {}
    double WaitNextFrame() override;
    bool Paused() const override { return translator.Router().Paused(); }
    bool QuitRequested() const override { return translator.Router().QuitRequested(); }

    // The page went out of sight (or came back): delivered as the app's
    // pause or resume by a frame run at once.
    void SetHidden(bool hidden);

private:
    void FitToPage();

    std::unique_ptr<SdlGlWindow> window;
    SdlEventTranslator translator;
    double lastFrameMs = 0;
    // Set by the page's callbacks between frames, delivered at the next.
    bool hidden = false;
    bool hiddenDelivered = false;
    bool resized = true;
};

} // namespace engine
