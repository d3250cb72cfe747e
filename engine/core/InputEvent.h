#pragma once
// Platform events the frame loop hands to the game: the finger (mouse or
// touch), the back key, the few keyboard keys the game plays with, quitting,
// and the app's pause and resume.

#include "engine/core/Math.h"

#include <vector>

namespace engine {

enum class InputEventType { PointerDown, PointerMove, PointerUp, Back, Quit, Pause, Resume, KeyDown, KeyUp };

// Keyboard keys the game reacts to (KeyDown and KeyUp only).
enum class KeyCode { None, Left, Right, Space };
inline constexpr int kKeyCodeCount = 4;

struct InputEvent {
    InputEventType type = InputEventType::PointerMove;
    // Screen pixels, origin top-left (pointer events only).
    Vec2 position;
    // 0 for the mouse and the first finger.
    int pointerId = 0;
    KeyCode key = KeyCode::None;
};

// The pointer's state for the frame, as the UI event system and the touch
// helper read it; refreshed by the platform before the UI runs.
struct PointerState {
    bool down = false;
    bool pressedThisFrame = false;
    bool releasedThisFrame = false;
    Vec2 position;
};

struct InputFrame {
    std::vector<InputEvent> events;
    PointerState pointer;
    void BeginFrame()
    {
        events.clear();
        pointer.pressedThisFrame = false;
        pointer.releasedThisFrame = false;
    }
};

} // namespace engine
