/*
 * Maps each SDL event to one call on the InputRouter, which decides whether anything reaches the
 * game. Positions are scaled to drawable pixels on the way, so SetSizes must be called with the
 * current sizes before events are translated; until then both sizes are 1x1. Fingers are given
 * small pointer ids that they hold from touch to release.
 */
#include "engine/platform/SdlEventTranslator.h"

#include <SDL_touch.h>

namespace engine {
namespace {

KeyCode GameKey(SDL_Keycode sym)
{
    switch (sym) {
    case SDLK_LEFT: return KeyCode::Left;
    case SDLK_RIGHT: return KeyCode::Right;
    case SDLK_SPACE: return KeyCode::Space;
    default: return KeyCode::None;
    }
}

} // namespace

void SdlEventTranslator::SetSizes(WindowSize w, WindowSize d)
{
    // Translate divides by the window size, so it is never allowed below 1. A drawable size that
    // is not positive falls back to the window's, which makes the scale 1.
    window = {w.width > 0 ? w.width : 1, w.height > 0 ? w.height : 1};
    drawable = {d.width > 0 ? d.width : window.width, d.height > 0 ? d.height : window.height};
}

// Returns the pointer id held by this finger. With claim set, a new finger takes the lowest free
// id; otherwise, or when all ids are taken, the result is -1 and the caller drops the touch. The
// first search covers every slot before any is claimed, so one finger cannot hold two.
int SdlEventTranslator::FingerSlot(SDL_FingerID finger, bool claim)
{
    for (std::size_t i = 0; i < fingers.size(); ++i)
        if (fingers[i].used && fingers[i].id == finger) return static_cast<int>(i);
    if (!claim) return -1;
    for (std::size_t i = 0; i < fingers.size(); ++i)
        if (!fingers[i].used) {
            fingers[i] = {true, finger};
            return static_cast<int>(i);
        }
    return -1;
}

void SdlEventTranslator::Touch(const SDL_TouchFingerEvent& touch, InputEventType type, InputFrame& input)
{
    // Touches SDL made up from the mouse: the mouse events themselves count.
    if (touch.touchId == SDL_MOUSE_TOUCHID) return;
    // Only a touch going down may claim an id; a move or release from an unknown finger is
    // ignored.
    const int slot = FingerSlot(touch.fingerId, type == InputEventType::PointerDown);
    if (slot < 0) return;
    const Vec2 position{touch.x * static_cast<float>(drawable.width), touch.y * static_cast<float>(drawable.height)};
    router.Pointer(input, type, position, slot);
    // Freed only after the release has been routed under this id; the next new finger may then
    // take it.
    if (type == InputEventType::PointerUp) fingers[static_cast<std::size_t>(slot)].used = false;
}

void SdlEventTranslator::Translate(const SDL_Event& event, InputFrame& input)
{
    // With a window 540 wide and a drawable 1080 wide, sx is 2, so a mouse at x = 100 lands on
    // pixel 200.
    const float sx = static_cast<float>(drawable.width) / static_cast<float>(window.width);
    const float sy = static_cast<float>(drawable.height) / static_cast<float>(window.height);
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Mouse events SDL made up from touches: the touch events count, so a tap is not counted twice.
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return;
        router.Pointer(input, event.type == SDL_MOUSEBUTTONDOWN ? InputEventType::PointerDown : InputEventType::PointerUp,
                       {static_cast<float>(event.button.x) * sx, static_cast<float>(event.button.y) * sy}, 0);
        return;
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID) return;
        router.Pointer(input, InputEventType::PointerMove, {static_cast<float>(event.motion.x) * sx, static_cast<float>(event.motion.y) * sy}, 0);
        return;
    case SDL_FINGERDOWN: Touch(event.tfinger, InputEventType::PointerDown, input); return;
    case SDL_FINGERMOTION: Touch(event.tfinger, InputEventType::PointerMove, input); return;
    case SDL_FINGERUP: Touch(event.tfinger, InputEventType::PointerUp, input); return;
    case SDL_KEYDOWN:
        // An auto-repeated Escape falls through to GameKey, which gives None, so holding it sends
        // Back once. Repeats of the game keys do reach the router, which drops them.
        if (!event.key.repeat && (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_AC_BACK)) router.Back(input);
        else if (const KeyCode key = GameKey(event.key.keysym.sym); key != KeyCode::None) router.Key(input, InputEventType::KeyDown, key);
        return;
    case SDL_KEYUP:
        if (const KeyCode key = GameKey(event.key.keysym.sym); key != KeyCode::None) router.Key(input, InputEventType::KeyUp, key);
        return;
    case SDL_QUIT:
    case SDL_APP_TERMINATING: router.Quit(input); return;
    // Both background events set the same condition, so the second changes nothing and only one
    // Pause goes out.
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND: router.SetBackground(input, true); return;
    case SDL_APP_DIDENTERFOREGROUND: router.SetBackground(input, false); return;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: router.Quit(input); return;
        case SDL_WINDOWEVENT_FOCUS_LOST: router.SetFocused(input, false); return;
        case SDL_WINDOWEVENT_FOCUS_GAINED: router.SetFocused(input, true); return;
        case SDL_WINDOWEVENT_MINIMIZED: router.SetMinimized(input, true); return;
        // Leaving the minimised state does not resume by itself if the focus is still lost.
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: router.SetMinimized(input, false); return;
        default: return;
        }
    default: return;
    }
}

} // namespace engine
