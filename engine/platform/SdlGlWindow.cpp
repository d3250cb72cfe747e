/*
 * Brings up SDL video, a window and an OpenGL ES 3.0 context in that order, and takes them down in
 * reverse through Release. The constructor either finishes with the context current or throws;
 * since a throwing constructor never runs its own destructor, each failure after video has started
 * calls Release first. Desktop windows get extra checks before and after SDL starts, so that a
 * missing display becomes a NoDisplayError.
 */
#include "engine/platform/SdlGlWindow.h"

#include "engine/core/Log.h"
#include "engine/platform/DisplayCheck.h"

#include <SDL.h>

namespace engine {

SdlGlWindow::SdlGlWindow(const SdlGlWindowDef& def)
{
    bool hinted = false;
    if (!def.videoDriver.empty()) {
        // Override priority beats an SDL_VIDEODRIVER set in the environment, which a hint of
        // normal priority would not.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, def.videoDriver.c_str(), SDL_HINT_OVERRIDE);
        hinted = true;
    }
#if !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
    // A desktop window needs a desktop: say so before SDL wanders through its
    // drivers to one that shows nothing.
    const bool desktopWindow = def.videoDriver.empty();
    const DisplayEnvironment display = CurrentDisplayEnvironment();
    if (desktopWindow) {
        // Nothing has been acquired yet, so this throw needs no Release.
        if (auto reason = NoDisplayReason(display)) throw NoDisplayError(*reason);
        // Left to itself SDL tries Wayland first and complains on an X-only desktop.
        if (display.videoDriver.empty() && display.waylandDisplay.empty() && !display.display.empty()) {
            // Chosen even when a default Wayland socket exists: only the variables are tested
            // here, and DISPLAY is the one that is set.
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
            hinted = true;
        }
    }
#endif
    const int status = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    // The hint is only read when video starts; leave none behind for later windows.
    if (hinted) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
#if !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
    // A driver the user named is left to the general error below, as its failure says nothing
    // about a missing display. videoInitialised is still false on both paths, so there is nothing
    // to release.
    if (status != 0 && desktopWindow && display.videoDriver.empty())
        throw NoDisplayError("no display found (" +
                             (display.display.empty() ? std::string() : "cannot open display \"" + display.display + "\": ") +
                             SDL_GetError() + ")");
#endif
    if (status != 0)
        throw PlatformError(def.caller + ": cannot start SDL video" +
                            (def.videoDriver.empty() ? std::string() : " with the '" + def.videoDriver + "' driver") + ": " +
                            SDL_GetError());
    videoInitialised = true;
    const char* driver = SDL_GetCurrentVideoDriver();
#if !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
    // SDL can start successfully on a driver that shows nothing. A user who named such a driver in
    // SDL_VIDEODRIVER gets it without complaint.
    if (desktopWindow && display.videoDriver.empty() && driver && IsInvisibleVideoDriver(driver)) {
        Release();
        throw NoDisplayError(std::string("no display found (SDL could only start its '") + driver + "' driver, which shows nothing)");
    }
#endif
    // SDL counts its subsystem users: if video was already running, the init above only raised the
    // count and never read the hint, so the driver in use must be compared with the one asked for.
    if (!def.videoDriver.empty() && (!driver || def.videoDriver != driver)) {
        Release();
        throw PlatformError(def.caller + ": SDL video already runs on the '" + std::string(driver ? driver : "?") +
                            "' driver, not '" + def.videoDriver + "'");
    }

    // SDL applies these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (def.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= def.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    window = SDL_CreateWindow(def.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, def.width, def.height, flags);
    if (!window) {
        // Copied before Release, whose own SDL calls may replace the error text.
        const std::string reason = SDL_GetError();
        Release();
        throw PlatformError(def.caller + ": cannot open a " + std::to_string(def.width) + "x" + std::to_string(def.height) +
                            " window: " + reason);
    }
    context = SDL_GL_CreateContext(window);
    if (!context) {
        const std::string reason = SDL_GetError();
        Release();
        throw PlatformError(def.caller + ": cannot create an OpenGL ES 3.0 context: " + reason);
    }
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        const std::string reason = SDL_GetError();
        Release();
        throw PlatformError(def.caller + ": cannot make the GL context current: " + reason);
    }
    // The swap interval belongs to the current context, so this must follow SDL_GL_MakeCurrent. A
    // refusal is not an error: it is recorded in vsync and logged.
    vsync = SDL_GL_SetSwapInterval(1) == 0;
    if (!vsync) log::Debug("{}: no vsync ({}); the frame loop paces itself", def.caller, SDL_GetError());
}

SdlGlWindow::~SdlGlWindow() { Release(); }

// Each step is guarded and then cleared, so this works from any half-built state and a second call
// does nothing. The context goes before its window, and the window before video.
void SdlGlWindow::Release()
{
    if (context) SDL_GL_DeleteContext(context);
    context = nullptr;
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    if (videoInitialised) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    videoInitialised = false;
}

// In window coordinates, the units of SDL's mouse events; on high-density screens this can be
// smaller than DrawableSize.
WindowSize SdlGlWindow::Size() const
{
    WindowSize s;
    SDL_GetWindowSize(window, &s.width, &s.height);
    return s;
}

WindowSize SdlGlWindow::DrawableSize() const
{
    WindowSize s;
    SDL_GL_GetDrawableSize(window, &s.width, &s.height);
    return s;
}

} // namespace engine
