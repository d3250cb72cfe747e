#pragma once
// A tappable control. A click is a press and a release on the same button
// (a drag that starts on it and is taken by a scroll view is no click).
// While the finger holds it and is over it, the button shows its pressed
// look: its target graphic tinted pressedColor (ColorTint) or the node and
// its children drawn at pressedScale around the pivot (Scale; the hit area
// does not shrink). A button that is not interactable, or under a canvas
// group that is not, still takes presses (so they do not reach what lies
// below it) but does not click, and is tinted disabledColor.

#include "engine/core/Math.h"
#include "engine/gui/PointerHandlers.h"
#include "engine/gui/UiBehaviour.h"
#include "engine/gui/UiEvent.h"

namespace engine {

class Graphic;

enum class ButtonTransition { None, ColorTint, Scale };

class Button : public UiBehaviour, public PointerDownHandler, public PointerUpHandler, public PointerClickHandler {
public:
    Button() : UiBehaviour(UiKind::Button) {}

    bool interactable = true;
    ButtonTransition transition = ButtonTransition::ColorTint;
    Color normalColor = Color::White();
    Color pressedColor{0.784f, 0.784f, 0.784f, 1};
    Color disabledColor{0.784f, 0.784f, 0.784f, 0.502f};
    float pressedScale = 0.9f;
    // Null: the first graphic on the button's node.
    Graphic* targetGraphic = nullptr;

    UiEvent<> onClick;

    // Own flag and every canvas group above.
    bool IsInteractable() const;
    // Held by a finger that is over the button.
    bool IsPressed() const;
    // Scale the UI draws the node's subtree at this frame.
    float VisualScale() const;
    // Writes the tint of the current state into the target graphic; the UI
    // system calls it while drawing.
    void ApplyTransition();

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
    void OnPointerClick(PointerEventData& data) override;

protected:
    void OnDisable() override;

private:
    Graphic* Target() const;
    PointerEventData* press = nullptr;
};

} // namespace engine
