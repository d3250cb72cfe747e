/*
 * Remembers which pointer holds the button and derives its look from that. OnPointerDown keeps the
 * address of the caller's event data and IsPressed reads it live, so the data must stay alive
 * until the release or OnDisable clears it. Interactability is worked out afresh at each query.
 */
#include "engine/gui/Button.h"

#include "engine/gui/CanvasGroup.h"
#include "engine/gui/Graphic.h"
#include "engine/scene/Node.h"

namespace engine {

bool Button::IsInteractable() const
{
    if (!interactable) return false;
    // Starts at the button's own node, so a group there counts; groups that are disabled or
    // inactive are passed over.
    for (const Node* n = &GetNode(); n; n = n->Parent())
        if (const CanvasGroup* g = n->GetComponent<CanvasGroup>())
            if (g->IsActiveAndEnabled() && !g->interactable) return false;
    return true;
}

bool Button::IsPressed() const
{
    if (!press || press->pointerPress != &GetNode()) return false;
    const Node* over = press->pointerCurrentRaycast.Get();
    return over && (over == &GetNode() || over->IsChildOf(GetNode()));
}

float Button::VisualScale() const
{
    return transition == ButtonTransition::Scale && IsPressed() && IsInteractable() ? pressedScale : 1.0f;
}

Graphic* Button::Target() const { return targetGraphic ? targetGraphic : GetNode().GetComponent<Graphic>(); }

void Button::ApplyTransition()
{
    Graphic* target = Target();
    if (!target) return;
    Color tint = Color::White();
    if (transition != ButtonTransition::None) {
        // Tested first, so disabled wins over pressed, and Scale buttons get this tint too.
        if (!IsInteractable()) tint = disabledColor;
        else if (transition == ButtonTransition::ColorTint) tint = IsPressed() ? pressedColor : normalColor;
    }
    target->SetTransitionTint(tint);
}

void Button::OnPointerDown(PointerEventData& data) { press = &data; }

void Button::OnPointerUp(PointerEventData& data)
{
    // Another finger's release must not end this press.
    if (press == &data) press = nullptr;
}

void Button::OnPointerClick(PointerEventData&)
{
    if (IsActiveAndEnabled() && IsInteractable()) onClick.Invoke();
}

void Button::OnDisable() { press = nullptr; }

} // namespace engine
