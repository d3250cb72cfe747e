/*
 * Opens an SDL window and, on each PollEvents, drains SDL's event queue through the translator
 * into the caller's InputFrame, keeping the translator's window and drawable sizes current.
 */
#include "engine/platform/SdlPlatform.h"

#include "engine/platform/SdlGlWindow.h"

#include <SDL.h>

namespace engine {

SdlPlatform::SdlPlatform(const SdlPlatformDef& def) : pacer(def.framesPerSecond)
{
    // Checked first, so a bad size throws before any window exists.
    if (def.width <= 0 || def.height <= 0)
        throw PlatformError("SdlPlatform::SdlPlatform(): window size " + std::to_string(def.width) + "x" + std::to_string(def.height) +
                            " is not positive");
    // Android: the back key arrives as SDLK_AC_BACK instead of ending the
    // activity, and the game stays in portrait. Both are ignored elsewhere.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown");
    SdlGlWindowDef w;
    w.title = def.title;
    w.width = def.width;
    w.height = def.height;
    w.resizable = def.resizable;
    w.caller = "SdlPlatform::SdlPlatform()";
    window = std::make_unique<SdlGlWindow>(w);
    translator.SetSizes(window->Size(), window->DrawableSize());
}

// Defaulted here, where SdlGlWindow is a complete type: unique_ptr needs that to delete it.
SdlPlatform::~SdlPlatform() = default;

void SdlPlatform::PollEvents(InputFrame& input)
{
    input.BeginFrame();
    SDL_Event event;
    // New sizes reach the translator before the event that announced them, so it and the events
    // behind it are translated against the current window.
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            translator.SetSizes(window->Size(), window->DrawableSize());
        translator.Translate(event, input);
    }
}

WindowSize SdlPlatform::DrawableSize() const { return window->DrawableSize(); }

WindowSize SdlPlatform::Size() const { return window->Size(); }

void SdlPlatform::Present() { window->Swap(); }

} // namespace engine
