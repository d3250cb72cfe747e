/*
 * Scrolls content by changing its anchored position, from drag events and from a step run each
 * frame. UpdateBounds measures content and view in the view's space, and CalculateOffset then
 * tells how far a proposed move would pull the content away from the view's edges. Dragging places
 * the content relative to where the press began, while Step estimates the velocity from the
 * positions it sees. Once the drag ends, Step uses that velocity to glide or spring back, and it
 * finishes by reporting changes and recording the state for the next frame.
 */
#include "engine/gui/ScrollRect.h"

#include "engine/scene/Node.h"
#include "engine/world/World.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Slack for rounding, so content resting at an edge does not count as out of bounds.
constexpr float kEdge = 0.001f;

// The transform from one node's space into an ancestor's (a walk of local
// transforms), or through world space when it is not an ancestor.
Mat4 RelativeMatrix(const Node& from, const Node& to)
{
    Mat4 m = Mat4::Identity();
    for (const Node* n = &from; n; n = n->Parent()) {
        if (n == &to) return m;
        m = Mat4::TRS(n->LocalPosition(), n->LocalRotation(), n->LocalScale()) * m;
    }
    return to.LocalToWorld().Inverse() * from.LocalToWorld();
}

// Critically damped approach of target over roughly smoothTime seconds.
float SmoothDamp(float current, float target, float& speed, float smoothTime, float dt)
{
    // Keeps the division below valid when elasticity is 0.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (speed + omega * change) * dt;
    speed = (speed - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    // True when the step has reached or passed the target from either side; it then lands there
    // and stops instead of swinging.
    if ((target - current > 0.0f) == (out > target)) {
        out = target;
        speed = 0;
    }
    return out;
}

// How far an over-pull of `overStretch` actually moves the content.
float RubberDelta(float overStretch, float viewSize)
{
    if (viewSize <= 0) return 0;
    // The result grows ever more slowly and approaches viewSize. With a view of 550, a pull of
    // 1000 gives k = 0.5 and moves the content 275.
    const float k = 1.0f - 1.0f / (std::fabs(overStretch) * 0.55f / viewSize + 1.0f);
    return k * viewSize * (overStretch < 0 ? -1.0f : 1.0f);
}

float& Axis(Vec2& v, int a) { return a == 0 ? v.x : v.y; }
float Axis(const Vec2& v, int a) { return a == 0 ? v.x : v.y; }

} // namespace

void ScrollRect::Awake() { EnsureRectTransform(GetNode()); }

RectTransform& ScrollRect::View() { return viewport ? *viewport : EnsureRectTransform(GetNode()); }

void ScrollRect::UpdateBounds()
{
    RectTransform& view = View();
    const LayoutRect vr = view.Rect();
    viewBounds = {vr.Min(), vr.Max()};
    // With equal bounds nothing is out of place, so CalculateOffset gives zero.
    if (!content) {
        contentBounds = viewBounds;
        return;
    }
    const Mat4 m = RelativeMatrix(content->GetNode(), view.GetNode());
    Vec3 corners[4];
    content->GetLocalCorners(corners);
    // Starts inside out so the first corner sets both ends. Taking all four corners gives the
    // enclosing box even for rotated content.
    Vec2 mn{1e30f, 1e30f}, mx{-1e30f, -1e30f};
    for (const Vec3& c : corners) {
        const Vec3 p = m.TransformPoint(c);
        mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
        mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
    }
    // Content smaller than the view behaves as if it filled the view,
    // placed by its pivot.
    const Vec2 pivot = content->Pivot();
    for (int a = 0; a < 2; ++a) {
        // For a view from 0 to 600 and content from 400 to 600 with pivot y 1, the excess of 400
        // all goes below, giving 0 to 600: short content hangs from the top.
        const float excess = (Axis(viewBounds.max, a) - Axis(viewBounds.min, a)) - (Axis(mx, a) - Axis(mn, a));
        if (excess > 0) {
            Axis(mn, a) -= excess * Axis(pivot, a);
            Axis(mx, a) += excess * (1.0f - Axis(pivot, a));
        }
    }
    contentBounds = {mn, mx};
}

Vec2 ScrollRect::CalculateOffset(Vec2 delta) const
{
    // The result is the correction to add to delta, and zero means the move is fine. With a view
    // from 0 to 600 and content from 0 to 1000, a delta of 30 leaves a gap at the low end and
    // gives -30. The bounds must be current, since delta is applied to them.
    Vec2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    const Vec2 mn = contentBounds.min + delta, mx = contentBounds.max + delta;
    if (horizontal) {
        if (mn.x > viewBounds.min.x + kEdge) offset.x = viewBounds.min.x - mn.x;
        else if (mx.x < viewBounds.max.x - kEdge) offset.x = viewBounds.max.x - mx.x;
    }
    if (vertical) {
        if (mx.y < viewBounds.max.y - kEdge) offset.y = viewBounds.max.y - mx.y;
        else if (mn.y > viewBounds.min.y + kEdge) offset.y = viewBounds.min.y - mn.y;
    }
    return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vec2 position)
{
    const Vec2 current = content->AnchoredPosition();
    // An axis that does not scroll keeps its present position, whatever the caller worked out for
    // it.
    if (!horizontal) position.x = current.x;
    if (!vertical) position.y = current.y;
    if (position != current) {
        content->SetAnchoredPosition(position);
        UpdateBounds();
    }
}

Vec2 ScrollRect::NormalizedPosition()
{
    UpdateBounds();
    Vec2 out;
    for (int a = 0; a < 2; ++a) {
        const float contentSize = Axis(contentBounds.max, a) - Axis(contentBounds.min, a);
        const float viewSize = Axis(viewBounds.max, a) - Axis(viewBounds.min, a);
        const float hidden = contentSize - viewSize;
        const float shown = Axis(viewBounds.min, a) - Axis(contentBounds.min, a);
        // With nothing hidden there is no fraction to take, so the result is 0 or 1. Otherwise a
        // view from 0 to 600 over content from -100 to 900 has 400 hidden and 100 passed, giving
        // 0.25. The value is not clamped and leaves 0..1 while content is pulled past an edge.
        if (hidden <= kEdge) Axis(out, a) = shown > kEdge ? 1.0f : 0.0f;
        else Axis(out, a) = shown / hidden;
    }
    return out;
}

void ScrollRect::SetNormalizedPosition(Vec2 value)
{
    if (!content) return;
    UpdateBounds();
    Vec2 position = content->AnchoredPosition();
    for (int a = 0; a < 2; ++a) {
        const float hidden = (Axis(contentBounds.max, a) - Axis(contentBounds.min, a)) -
                             (Axis(viewBounds.max, a) - Axis(viewBounds.min, a));
        // The inverse of NormalizedPosition: 0.25 with 400 hidden wants the content's low end 100
        // below the view's. The difference can be added to the anchored position because a child
        // of the viewport is placed in the viewport's own space.
        const float wantedMin = Axis(viewBounds.min, a) - Axis(value, a) * hidden;
        Axis(position, a) += wantedMin - Axis(contentBounds.min, a);
    }
    SetContentAnchoredPosition(position);
    velocity = {};
}

// Comes with the press, before the drag threshold, so touching gliding content stops it.
void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { velocity = {}; }

void ScrollRect::OnBeginDrag(PointerEventData& data)
{
    if (!content || !IsActiveAndEnabled()) return;
    UpdateBounds();
    // From where the finger went down, so the content stays under it
    // instead of lagging by the drag threshold.
    pointerStartLocal = {};
    View().ScreenPointToLocalPoint(data.pressPosition, pointerStartLocal);
    contentStartPosition = content->AnchoredPosition();
    dragging = true;
}

void ScrollRect::OnDrag(PointerEventData& data)
{
    if (!dragging || !content) return;
    Vec2 local;
    if (!View().ScreenPointToLocalPoint(data.position, local)) return;
    UpdateBounds();
    // Measured from the start of the drag rather than summed from event to event, so resistance
    // applied earlier does not build up.
    Vec2 position = contentStartPosition + (local - pointerStartLocal);
    // The bounds describe the content where it is now, so the move is taken from the current
    // position and not from the drag's start.
    const Vec2 offset = CalculateOffset(position - content->AnchoredPosition());
    position = position + offset;
    if (movementType == MovementType::Elastic) {
        const Vec2 viewSize = viewBounds.max - viewBounds.min;
        // Adding the offset has put the content exactly at the edge; this gives back the resisted
        // part of the pull. Clamped movement skips it and stops at the edge.
        if (offset.x != 0) position.x -= RubberDelta(offset.x, viewSize.x);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, viewSize.y);
    }
    SetContentAnchoredPosition(position);
}

// The velocity is kept, so the next Step can glide on with it.
void ScrollRect::OnEndDrag(PointerEventData&) { dragging = false; }

void ScrollRect::Step(float dt)
{
    if (!content) return;
    UpdateBounds();
    // Without elapsed time there is no motion and no speed to measure, but the change report below
    // still runs.
    if (dt > 0) {
        const Vec2 offset = CalculateOffset({});
        if (!dragging && (offset != Vec2{} || velocity != Vec2{})) {
            const Vec2 start = content->AnchoredPosition();
            Vec2 position = start;
            for (int a = 0; a < 2; ++a) {
                float& v = Axis(velocity, a);
                if (movementType == MovementType::Elastic && Axis(offset, a) != 0) {
                    const float p = Axis(position, a);
                    // The target is the position at which this axis meets the edge again.
                    Axis(position, a) = SmoothDamp(p, p + Axis(offset, a), v, elasticity, dt);
                    if (std::fabs(v) < 1) v = 0;
                } else if (inertia) {
                    // Raising the rate to the power dt makes the loss independent of the frame
                    // rate: at 0.135, a speed of 1000 is about 135 after one second, however many
                    // steps that took.
                    v *= std::pow(decelerationRate, dt);
                    if (std::fabs(v) < 1) v = 0;
                    Axis(position, a) += v * dt;
                } else {
                    v = 0;
                }
            }
            // The bounds still belong to the start position, so the whole move is passed as the
            // delta, and a glide past an edge is cut back to it.
            if (movementType == MovementType::Clamped) position = position + CalculateOffset(position - start);
            SetContentAnchoredPosition(position);
        }
        if (dragging && inertia) {
            const Vec2 now = (content->AnchoredPosition() - prevPosition) * (1.0f / dt);
            // Blends towards the newest speed to even out jitter between frames: a step of 0.02 s
            // takes 20 percent of it, and 0.1 s or more takes all of it.
            const float t = std::min(1.0f, dt * 10);
            velocity = velocity + (now - velocity) * t;
        }
    }
    const Vec2 position = content->AnchoredPosition();
    const bool moved = position != prevPosition || contentBounds.min != prevContentBounds.min ||
                       contentBounds.max != prevContentBounds.max;
    // The first step only records the state, as there is nothing to compare with. Comparing bounds
    // as well means that resized content is reported even if it did not move.
    if (hasPrev && moved) onValueChanged.Invoke(NormalizedPosition());
    // Read again after the listeners, so a move made by one through SetNormalizedPosition is
    // already recorded and not reported again next frame.
    prevPosition = content->AnchoredPosition();
    prevContentBounds = contentBounds;
    hasPrev = true;
}

void ScrollRect::Update(float)
{
    World* world = FindWorld();
    // The frame time passed in is ignored in favour of unscaled time. Without a world the step is
    // 0, which moves nothing.
    Step(world ? world->Time().UnscaledDeltaTime() : 0.0f);
}

} // namespace engine
