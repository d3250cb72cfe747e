#pragma once
// Turns what a platform observes (pointers, keys, focus, minimising, going to
// the background, closing) into the game's InputEvents. It keeps the pointer
// state of the frame and delivers each pause, resume and quit once, however
// many window events report the same change.

#include "engine/core/InputEvent.h"

#include <array>

namespace engine {

class InputRouter {
public:
    static constexpr int kMaxPointers = 10;

    // PointerDown, PointerMove or PointerUp for pointerId in [0, kMaxPointers).
    // A move or up for a pointer that is not down is dropped, as is a second down.
    void Pointer(InputFrame& input, InputEventType type, Vec2 position, int pointerId);
    void Back(InputFrame& input);
    // KeyDown or KeyUp; a second down of a held key (auto-repeat) and an up
    // of a key that is not held are dropped.
    void Key(InputFrame& input, InputEventType type, KeyCode key);
    // Delivered once per run; later calls do nothing.
    void Quit(InputFrame& input);

    // The app is paused while it is minimised, has lost focus or is in the
    // background; a Pause or Resume goes out when that combined state flips.
    // Pausing lifts every pointer and key that is down, since its release may never come.
    void SetFocused(InputFrame& input, bool focused);
    void SetMinimized(InputFrame& input, bool minimized);
    void SetBackground(InputFrame& input, bool background);

    // Routes an event made elsewhere (scripted input): Pause and Resume act on
    // the background condition.
    void Deliver(InputFrame& input, const InputEvent& event);

    bool Paused() const { return minimized || !focused || background; }
    bool QuitRequested() const { return quitSent; }
    bool IsDown(int pointerId) const;
    bool IsKeyDown(KeyCode key) const;

private:
    void Update(InputFrame& input, bool wasPaused);

    struct PointerSlot {
        bool down = false;
        Vec2 position;
    };
    std::array<PointerSlot, kMaxPointers> pointers{};
    std::array<bool, kKeyCodeCount> keys{};
    bool focused = true;
    bool minimized = false;
    bool background = false;
    bool quitSent = false;
};

} // namespace engine
