#pragma once
// Placement of a UI node inside its parent's rectangle: anchors (fractions of
// the parent's rectangle), a pivot (fraction of its own rectangle), the
// pivot's offset from the anchors and the size beyond the anchors' span.
//
// The node's local position stays the truth: it is the pivot's position in
// the parent's space, measured from the parent's pivot. The anchored
// position is derived from it, so code that moves the node directly
// (SetLocalPosition, SetPosition) moves the anchored position with it. When
// the parent's rectangle changes size, or anchors or pivot change, the node
// is shifted so that its anchored position stays what it was.
//
// Units are canvas units: the design's pixels (640 wide portrait), y up.
// A node moved to another parent with Node::SetParent keeps its local
// position; SetParent below keeps the anchored position or the world
// position instead.

#include "engine/core/Math.h"
#include "engine/gui/UiBehaviour.h"
#include "engine/scene/NodeHandle.h"

namespace engine {

class Canvas;
class Node;

// A rectangle in a node's local space: x, y is the bottom-left corner
// relative to the pivot, y up.
struct LayoutRect {
    float x = 0, y = 0, width = 0, height = 0;
    Vec2 Min() const { return {x, y}; }
    Vec2 Max() const { return {x + width, y + height}; }
    Vec2 Size() const { return {width, height}; }
    Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
};

class RectTransform : public UiBehaviour {
public:
    RectTransform() : UiBehaviour(UiKind::RectTransform) {}

    Vec2 AnchorMin() const { return anchorMin; }
    Vec2 AnchorMax() const { return anchorMax; }
    Vec2 Pivot() const { return pivot; }
    Vec2 SizeDelta() const { return sizeDelta; }
    void SetAnchorMin(Vec2 value);
    void SetAnchorMax(Vec2 value);
    void SetAnchors(Vec2 min, Vec2 max);
    void SetPivot(Vec2 value);
    void SetSizeDelta(Vec2 value);

    Vec2 AnchoredPosition() const;
    void SetAnchoredPosition(Vec2 value);

    // The rectangle in the node's own space and its size.
    LayoutRect Rect() const;
    Vec2 Size() const { return Rect().Size(); }
    // Sets the size delta so that the rectangle gets this size with the
    // current anchors.
    void SetSize(Vec2 size);

    // Corners in the order bottom-left, top-left, top-right, bottom-right.
    void GetLocalCorners(Vec3 (&out)[4]) const;
    void GetWorldCorners(Vec3 (&out)[4]) const;
    // Corners in screen pixels (origin top-left), same order; false when the
    // node is on no canvas.
    bool GetScreenCorners(Vec2 (&out)[4]) const;

    // A screen point (pixels, origin top-left) on the plane of this
    // rectangle, in the node's local space or in world space. False when the
    // node is on no canvas or its plane is edge-on to the screen.
    bool ScreenPointToLocalPoint(Vec2 screen, Vec2& local) const;
    bool ScreenPointToWorldPoint(Vec2 screen, Vec3& world) const;
    bool ContainsScreenPoint(Vec2 screen) const;

    // Moves the node under newParent (nullptr: the scene root), keeping
    // either its world position or its anchored position.
    void SetParent(Node* newParent, bool worldPositionStays);

    // The outermost enabled canvas above (or on) this node, or null.
    Canvas* RootCanvas() const;
    // Product of local transforms from just below the root canvas's node
    // down to this node: this node's space in canvas units. Identity for the
    // canvas's own node or a node on no canvas.
    Mat4 CanvasFromLocal() const;

    // The layout pass: brings the anchor reference up to date for a parent
    // rectangle, shifting the node so its anchored position is kept, then
    // does the same for every descendant. The canvas and the UI system call
    // it top-down each frame; setters call it for their own subtree.
    void Reanchor(const LayoutRect& parentRect);
    void LayoutSubtree();
    // The rectangle this node would have inside a parent rectangle.
    LayoutRect RectIn(const LayoutRect& parentRect) const;

protected:
    // Lets the UI system drop any finger's reference to the node.
    void OnDestroy() override;

private:
    friend class Canvas;
    // Rectangle of the nearest ancestor with a RectTransform, or empty.
    LayoutRect ParentRect() const;
    Vec2 AnchorReference(const LayoutRect& parentRect) const;
    void Changed();

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100, 100};
    // Where the anchored position is measured from, in the parent's space,
    // as of the last layout; valid while the node stays under refParent.
    Vec2 anchorRef;
    NodeHandle refParent;
    bool refKnown = false;
};

// The node's own RectTransform (not one being destroyed), or null.
RectTransform* OwnRectTransform(const Node& node);
// The nearest RectTransform at or above a node, or null.
RectTransform* FindRectTransformUp(const Node& node);
// The RectTransform of a node; adds one when there is none.
RectTransform& EnsureRectTransform(Node& node);

} // namespace engine
