#pragma once
// The UI system's walk over the canvas trees: the frame's layout pass, and
// the visit of every drawable graphic in draw order (back to front) with
// what it inherits: its transform to screen pixels, canvas group alpha,
// clip rectangle and whether it can be hit. The hit test and the draw list
// are both visitors of the same walk, so a tap finds exactly what is drawn
// on top. Storage is reused; a warm walk allocates nothing.

#include "engine/core/Math.h"
#include "engine/graphics/UiDrawList.h"
#include "engine/gui/RectTransform.h"

#include <cstdint>
#include <vector>

namespace engine {

class Canvas;
class Graphic;
class Node;

struct UiVisit {
    Graphic& graphic;
    Node& node;
    LayoutRect rect;
    const Mat4& screenFromLocal;
    float alpha;
    // w <= 0: no clip.
    UiRect clip;
    // Under no canvas group that blocks raycasts off.
    bool raycastable;
    float pixelsPerUnit;
    Vec2 screenSize;
};

class UiVisitor {
public:
    virtual ~UiVisitor() = default;
    virtual void Visit(const UiVisit& visit) = 0;
    // A button's own rectangle, visited before the node's graphics: a
    // button takes the finger over its rectangle whether or not it draws a
    // picture (a bare label button is tapped where its label reads). Only
    // the hit test cares; nothing is drawn for it.
    virtual void VisitButtonArea(Node& /*node*/, const LayoutRect& /*rect*/, const Mat4& /*screenFromLocal*/,
                                 UiRect /*clip*/, bool /*raycastable*/)
    {
    }
};

class UiTree {
public:
    UiTree();

    // Brings every active root canvas to the screen size and runs the
    // layout pass over its active nodes.
    void Layout(const std::vector<Canvas*>& canvases, Vec2 screenSize);
    // Sorts the canvases into draw batches, then visits every active,
    // enabled graphic in draw order. forDrawing applies the buttons' pressed
    // scale, which the hit test leaves out so a punched button stays
    // touchable to its edges.
    void Walk(const std::vector<Canvas*>& canvases, UiVisitor& visitor, bool forDrawing);

private:
    struct Batch {
        Canvas* canvas;
        Canvas* root;
        int order;
        std::uint64_t sequence;
    };
    struct State {
        Mat4 m;
        LayoutRect rect;
        float alpha = 1;
        UiRect clip;
        bool raycastable = true;
        bool culled = false;
    };
    struct Parts;

    void CollectBatches(const std::vector<Canvas*>& canvases);
    State Enter(const State& parent, Node& node, const Parts& parts, bool rootCanvasNode) const;
    void WalkNode(Node& node, const State& parent, const Batch& batch, bool batchRoot, UiVisitor& visitor);
    void LayoutNode(Node& node, const LayoutRect& parentRect);

    std::vector<Batch> batches;
    std::vector<Node*> path;
    Vec2 screen{640, 1136};
    float pixelsPerUnit = 1;
    bool drawing = false;
    // What the last layout pass saw, to skip one that would change nothing.
    unsigned long long laidOutStamp = ~0ULL;
    Vec2 laidOutScreen{-1, -1};
    std::vector<LayoutRect> laidOutRoots;
};

// Point inside a convex quad given in either winding.
bool PointInQuad(Vec2 p, const Vec2 (&q)[4]);

} // namespace engine
