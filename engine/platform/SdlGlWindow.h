#pragma once
// An SDL window with an OpenGL ES 3.0 context made current on this thread:
// the one thing SdlPlatform and the offscreen HeadlessPlatform share. Owns
// its hold on SDL's video subsystem; other subsystems (audio) are left alone.

#include "engine/platform/Platform.h"

#include <SDL_video.h>

#include <string>

namespace engine {

struct SdlGlWindowDef {
    std::string title = "Drift Garage";
    int width = 450;
    int height = 800;
    bool resizable = true;
    bool hidden = false;
    // Video driver to ask SDL for ("offscreen"); empty: SDL's choice.
    std::string videoDriver;
    // Who is asking, for error messages ("SdlPlatform::SdlPlatform()").
    std::string caller = "SdlGlWindow";
};

class SdlGlWindow {
public:
    // Throws PlatformError with SDL's reason when the video subsystem, the
    // window or the context cannot be made.
    explicit SdlGlWindow(const SdlGlWindowDef& def);
    ~SdlGlWindow();
    SdlGlWindow(const SdlGlWindow&) = delete;
    SdlGlWindow& operator=(const SdlGlWindow&) = delete;

    SDL_Window* Window() const { return window; }
    WindowSize Size() const;
    WindowSize DrawableSize() const;
    // False when the driver would not wait for vertical sync.
    bool HasVsync() const { return vsync; }
    void Swap() { SDL_GL_SwapWindow(window); }

private:
    void Release();

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool videoInitialised = false;
    bool vsync = false;
};

} // namespace engine
