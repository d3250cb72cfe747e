#pragma once
// A scroll view: dragging moves the content's anchored position inside the
// viewport (the scroll view's own rectangle unless one is set; give it a
// RectMask to clip). The content is expected to be a child of the viewport.
//
// Movement: Unrestricted lets the content go anywhere; Clamped keeps it
// covering the viewport; Elastic lets it be pulled past the edges with
// growing resistance and springs it back over `elasticity` seconds. With
// inertia the content glides on after release, its speed falling by
// decelerationRate per second. Times are real (unscaled) seconds.
//
// onValueChanged gets the normalised position (0..1 per axis; x 0 at the
// left end, y 0 at the bottom end) whenever the content has moved since the
// last frame, whoever moved it. Components on the same node that implement
// the drag handlers (a recycling list that snaps) get the scroll view's
// begin-drag, drag and end-drag events too, after it.

#include "engine/core/Math.h"
#include "engine/gui/PointerHandlers.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/UiBehaviour.h"
#include "engine/gui/UiEvent.h"

namespace engine {

enum class MovementType { Unrestricted, Elastic, Clamped };

class ScrollRect : public UiBehaviour,
                   public InitializePotentialDragHandler,
                   public BeginDragHandler,
                   public DragHandler,
                   public EndDragHandler {
public:
    ScrollRect() : UiBehaviour(UiKind::ScrollRect) {}

    RectTransform* content = nullptr;
    // Null: this node's own rectangle.
    RectTransform* viewport = nullptr;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;

    UiEvent<Vec2> onValueChanged;

    Vec2 Velocity() const { return velocity; }
    void SetVelocity(Vec2 v) { velocity = v; }
    void StopMovement() { velocity = {}; }
    bool IsDragging() const { return dragging; }

    Vec2 NormalizedPosition();
    void SetNormalizedPosition(Vec2 value);

    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;

    // One frame of inertia and spring-back, then the change report; Update
    // calls it with the frame's real time. Public so tests can step it.
    void Step(float unscaledDt);

protected:
    void Awake() override;
    void Update(float dt) override;

private:
    struct Bounds {
        Vec2 min, max;
    };
    RectTransform& View();
    void UpdateBounds();
    Vec2 CalculateOffset(Vec2 delta) const;
    void SetContentAnchoredPosition(Vec2 position);

    Bounds viewBounds;
    Bounds contentBounds;
    Vec2 velocity;
    Vec2 pointerStartLocal;
    Vec2 contentStartPosition;
    Vec2 prevPosition;
    Bounds prevContentBounds;
    bool dragging = false;
    bool hasPrev = false;
};

} // namespace engine
