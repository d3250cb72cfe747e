#pragma once
// Something the UI draws in its node's rectangle: an image or a text. Every
// graphic is a raycast target unless raycastTarget is off (a label over a
// drop target, a drag ghost); its alpha does not matter for hits, so a fully
// transparent image is an invisible touch area.

#include "engine/core/Math.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/UiBehaviour.h"

namespace engine {

class UiQuadSink;

class Graphic : public UiBehaviour {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    // The tint a button's transition lays over color; white when none.
    Color TransitionTint() const { return transitionTint; }
    void SetTransitionTint(Color tint) { transitionTint = tint; }
    // color times the transition tint.
    Color DrawColor() const
    {
        return {color.r * transitionTint.r, color.g * transitionTint.g, color.b * transitionTint.b,
                color.a * transitionTint.a};
    }

    RectTransform& Rect() { return EnsureRectTransform(GetNode()); }

    // Emits the quads for the node's rectangle rect (local space).
    virtual void Populate(UiQuadSink& sink, const LayoutRect& rect) = 0;

protected:
    Graphic() : UiBehaviour(UiKind::Graphic) {}
    // Gives the node a RectTransform when it has none.
    void Awake() override;

private:
    Color transitionTint = Color::White();
};

} // namespace engine
