/*
 * Filters raw pointer, key and window changes against remembered state and appends only real
 * transitions to the frame's events. Pointer and Key compare with their slot, Quit with a flag,
 * and the three pause setters share Update, which compares the combined Paused() before and after.
 * Pausing feeds releases back through Pointer and Key, so the stored state and the events stay in
 * step.
 */
#include "engine/platform/InputRouter.h"

namespace engine {

bool InputRouter::IsDown(int pointerId) const
{
    return pointerId >= 0 && pointerId < kMaxPointers && pointers[static_cast<std::size_t>(pointerId)].down;
}

void InputRouter::Pointer(InputFrame& input, InputEventType type, Vec2 position, int pointerId)
{
    if (pointerId < 0 || pointerId >= kMaxPointers) return;
    PointerSlot& slot = pointers[static_cast<std::size_t>(pointerId)];
    switch (type) {
    case InputEventType::PointerDown:
        if (slot.down) return;
        slot.down = true;
        break;
    case InputEventType::PointerMove:
        if (!slot.down) return;
        break;
    case InputEventType::PointerUp:
        if (!slot.down) return;
        slot.down = false;
        break;
    default:
        return;
    }
    // Stored for releases as well as moves, so a pause can lift the pointer where it was last
    // seen.
    slot.position = position;
    input.events.push_back({type, position, pointerId});

    // Only pointer 0 drives the single-pointer state; the others appear in the event list alone. A
    // press and release within one frame leave down false with both flags set.
    if (pointerId != 0) return;
    PointerState& p = input.pointer;
    p.position = position;
    if (type == InputEventType::PointerDown) {
        p.down = true;
        p.pressedThisFrame = true;
    } else if (type == InputEventType::PointerUp) {
        p.down = false;
        p.releasedThisFrame = true;
    }
}

void InputRouter::Back(InputFrame& input) { input.events.push_back({InputEventType::Back, {}, 0}); }

bool InputRouter::IsKeyDown(KeyCode key) const { return keys[static_cast<std::size_t>(key)]; }

void InputRouter::Key(InputFrame& input, InputEventType type, KeyCode key)
{
    if (key == KeyCode::None || (type != InputEventType::KeyDown && type != InputEventType::KeyUp)) return;
    bool& held = keys[static_cast<std::size_t>(key)];
    const bool down = type == InputEventType::KeyDown;
    if (held == down) return;
    held = down;
    InputEvent e;
    e.type = type;
    e.key = key;
    input.events.push_back(e);
}

void InputRouter::Quit(InputFrame& input)
{
    if (quitSent) return;
    quitSent = true;
    input.events.push_back({InputEventType::Quit, {}, 0});
}

void InputRouter::SetFocused(InputFrame& input, bool value)
{
    // Read before the field changes, since Update needs the old combined state to see a flip.
    const bool was = Paused();
    focused = value;
    // A window that has the focus is on screen, whatever came before.
    if (value) minimized = false;
    Update(input, was);
}

void InputRouter::SetMinimized(InputFrame& input, bool value)
{
    const bool was = Paused();
    minimized = value;
    Update(input, was);
}

void InputRouter::SetBackground(InputFrame& input, bool value)
{
    const bool was = Paused();
    background = value;
    Update(input, was);
}

// Losing focus and then being minimised sends one Pause, at the first change. Clearing only one of
// those conditions sends nothing, because Paused() is still true; clearing the last sends Resume.
void InputRouter::Update(InputFrame& input, bool wasPaused)
{
    const bool now = Paused();
    if (now == wasPaused) return;
    // The releases go out ahead of the Pause event. Pointer also clears the slot, so a real
    // release arriving later is dropped as a duplicate.
    if (now)
        for (int id = 0; id < kMaxPointers; ++id)
            if (pointers[static_cast<std::size_t>(id)].down)
                Pointer(input, InputEventType::PointerUp, pointers[static_cast<std::size_t>(id)].position, id);
    if (now)
        for (int k = 0; k < kKeyCodeCount; ++k)
            if (keys[static_cast<std::size_t>(k)]) Key(input, InputEventType::KeyUp, static_cast<KeyCode>(k));
    input.events.push_back({now ? InputEventType::Pause : InputEventType::Resume, {}, 0});
}

// Goes through the same filters as observed input, so a scripted Resume stays silent while the
// window is minimised or unfocused.
void InputRouter::Deliver(InputFrame& input, const InputEvent& event)
{
    switch (event.type) {
    case InputEventType::PointerDown:
    case InputEventType::PointerMove:
    case InputEventType::PointerUp:
        Pointer(input, event.type, event.position, event.pointerId);
        break;
    case InputEventType::Back: Back(input); break;
    case InputEventType::KeyDown:
    case InputEventType::KeyUp: Key(input, event.type, event.key); break;
    case InputEventType::Quit: Quit(input); break;
    case InputEventType::Pause: SetBackground(input, true); break;
    case InputEventType::Resume: SetBackground(input, false); break;
    }
}

} // namespace engine
