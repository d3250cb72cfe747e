#pragma once
// The desktop (and Android) window: portrait by default, resizable, high-DPI
// aware, with an OpenGL ES 3.0 context current on the calling thread. The
// mouse and touches are the finger, Escape and the back key are Back.

#include "engine/platform/FramePacer.h"
#include "engine/platform/Platform.h"
#include "engine/platform/SdlEventTranslator.h"

#include <memory>
#include <string>

namespace engine {

class SdlGlWindow;

struct SdlPlatformDef {
    int width = 450;
    int height = 800;
    std::string title = "Drift Garage";
    bool resizable = true;
    double framesPerSecond = 60.0;
};

class SdlPlatform final : public Platform {
public:
    // Throws PlatformError when no window or GL context can be had (no
    // display, no ES 3.0 driver); the message says what SDL reported.
    explicit SdlPlatform(const SdlPlatformDef& def = {});
    ~SdlPlatform() override;

    void PollEvents(InputFrame& input) override;
    WindowSize DrawableSize() const override;
    bool HasGlContext() const override { return true; }
    void Present() override;
    double WaitNextFrame() override { return pacer.Wait(); }
    bool Paused() const override { return translator.Router().Paused(); }
    bool QuitRequested() const override { return translator.Router().QuitRequested(); }

    // Window size in the desktop's units (points); equal to DrawableSize
    // unless the screen scales.
    WindowSize Size() const;
    const InputRouter& Router() const { return translator.Router(); }

private:
    std::unique_ptr<SdlGlWindow> window;
    SdlEventTranslator translator;
    FramePacer pacer;
};

} // namespace engine
