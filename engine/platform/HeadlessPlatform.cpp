/*
 * Replays queued events through an InputRouter, so scripted input meets the same pause and
 * duplicate rules as real input, and optionally owns a hidden SdlGlWindow for its GL context.
 */
#include "engine/platform/HeadlessPlatform.h"

#include "engine/platform/SdlGlWindow.h"

#include <SDL.h>

namespace engine {

HeadlessPlatform::HeadlessPlatform(const HeadlessPlatformDef& def) : size{def.width, def.height}, fixedStep(def.fixedStep)
{
    if (def.width <= 0 || def.height <= 0)
        throw PlatformError("HeadlessPlatform::HeadlessPlatform(): size " + std::to_string(def.width) + "x" + std::to_string(def.height) +
                            " is not positive");
    pending.reserve(64);
    if (!def.offscreenGl) return;
    SdlGlWindowDef w;
    w.width = def.width;
    w.height = def.height;
    w.resizable = false;
    w.hidden = true;
    w.videoDriver = "offscreen";
    w.caller = "HeadlessPlatform::HeadlessPlatform(): no offscreen GL context";
    window = std::make_unique<SdlGlWindow>(w);
    // The drawable can differ from the size asked for, so report the real one.
    size = window->DrawableSize();
}

// Defined here, where SdlGlWindow is complete, because unique_ptr needs the full type to delete
// it.
HeadlessPlatform::~HeadlessPlatform() = default;

void HeadlessPlatform::PollEvents(InputFrame& input)
{
    input.BeginFrame();
    if (window) {
        // The offscreen driver still has an event queue; keep it drained.
        SDL_Event ignored;
        while (SDL_PollEvent(&ignored)) {
        }
    }
    for (const InputEvent& e : pending) router.Deliver(input, e);
    pending.clear();
}

} // namespace engine
