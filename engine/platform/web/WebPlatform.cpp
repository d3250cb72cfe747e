#include "engine/platform/web/WebPlatform.h"

#include "engine/platform/SdlGlWindow.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/web/WebHaptics.h"
#include "engine/platform/web/WebMainLoop.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// The design's portrait shape (640 x 1136): the canvas keeps it on a
// landscape screen and takes the whole page on a portrait one.
constexpr double kMaxAspect = 640.0 / 1136.0;
// Frame gaps longer than this come from a stalled or hidden tab.
constexpr double kLongestFrameSeconds = 1.0 / 3.0;

bool PageHidden() { return EM_ASM_INT({ return document.visibilityState === 'hidden' ? 1 : 0; }) != 0; }

} // namespace

WebPlatform::WebPlatform()
{
    // Escape and the arrow keys belong to the game, not the page.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
    SdlGlWindowDef w;
    w.caller = "WebPlatform::WebPlatform()";
    w.resizable = true;
    window = std::make_unique<SdlGlWindow>(w);
    FitToPage();

    auto onVisibility = [](int, const EmscriptenVisibilityChangeEvent* e, void* self) -> EM_BOOL {
        static_cast<WebPlatform*>(self)->SetHidden(e->hidden != 0);
        return EM_FALSE;
    };
    emscripten_set_visibilitychange_callback(this, EM_FALSE, onVisibility);
    auto onResize = [](int, const EmscriptenUiEvent*, void* self) -> EM_BOOL {
        static_cast<WebPlatform*>(self)->resized = true;
        return EM_FALSE;
    };
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, onResize);
    // Leaving the page (closing the tab, navigating away) may come without
    // a visibility change.
    EM_ASM(
        {
            window.addEventListener('pagehide', function() { Module._dg_web_page_hidden($0); });
        },
        this);
    hidden = PageHidden();
    lastFrameMs = emscripten_get_now();
    web::InstallHaptics();
}

WebPlatform::~WebPlatform()
{
    Haptics::SetDevice({});
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, nullptr);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
}

void WebPlatform::FitToPage()
{
    const double pageWidth = EM_ASM_DOUBLE({ return window.innerWidth; });
    const double pageHeight = EM_ASM_DOUBLE({ return window.innerHeight; });
    double width = pageWidth;
    double height = pageHeight;
    if (width / height > kMaxAspect) width = height * kMaxAspect;
    const int w = std::max(1, static_cast<int>(std::floor(width)));
    const int h = std::max(1, static_cast<int>(std::floor(height)));
    // In CSS pixels; SDL sizes the drawing buffer by the pixel density.
    SDL_SetWindowSize(window->Window(), w, h);
    translator.SetSizes(window->Size(), window->DrawableSize());
}

void WebPlatform::PollEvents(InputFrame& input)
{
    input.BeginFrame();
    if (resized) {
        resized = false;
        FitToPage();
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            translator.SetSizes(window->Size(), window->DrawableSize());
        // The page's own visibility stands for these; a canvas has no focus
        // worth pausing for.
        if (event.type == SDL_WINDOWEVENT &&
            (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST || event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
             event.window.event == SDL_WINDOWEVENT_HIDDEN || event.window.event == SDL_WINDOWEVENT_SHOWN))
            continue;
        translator.Translate(event, input);
    }
    if (hidden != hiddenDelivered) {
        hiddenDelivered = hidden;
        translator.Router().SetBackground(input, hidden);
    }
}

void WebPlatform::SetHidden(bool value)
{
    if (hidden == value) return;
    hidden = value;
    // A hidden page gets no animation frames: the pause (and its save) is
    // delivered by a frame run now, while the page can still write.
    web::RunFrameNow();
}

WindowSize WebPlatform::DrawableSize() const { return window->DrawableSize(); }

double WebPlatform::WaitNextFrame()
{
    const double now = emscripten_get_now();
    const double seconds = (now - lastFrameMs) / 1000.0;
    lastFrameMs = now;
    return std::clamp(seconds, 0.0, kLongestFrameSeconds);
}

} // namespace engine

extern "C" EMSCRIPTEN_KEEPALIVE void dg_web_page_hidden(void* platform)
{
    static_cast<engine::WebPlatform*>(platform)->SetHidden(true);
}
