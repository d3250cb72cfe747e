/*
 * Lays out the canvas trees and walks their nodes in draw order for a visitor. Layout compares the
 * tree's stamp, the screen size and the root rectangles with those of the last pass, and
 * re-anchors nodes only on a difference. Walk sorts the canvases into batches and descends from
 * each batch's canvas; at every node Parts gathers the UI components and Enter derives the
 * inherited state that WalkNode hands to visitor and children. Batches, path, drawing flag and
 * scale are members shared during a walk, so a visitor must not start another walk on the same
 * tree.
 */
#include "engine/gui/UiTree.h"

#include "engine/gui/Button.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/Graphic.h"
#include "engine/gui/RectMask.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <algorithm>

namespace engine {

// One pass over a node's components, keeping the first of each kind. A RectTransform counts even
// when disabled, the other single parts only when active. Graphics are stored unchecked and tested
// when visited. The fixed array keeps this free of allocation; beyond kInline graphics only a flag
// is set.
struct UiTree::Parts {
    static constexpr int kInline = 4;
    RectTransform* rect = nullptr;
    CanvasGroup* group = nullptr;
    RectMask* mask = nullptr;
    Canvas* canvas = nullptr;
    Button* button = nullptr;
    Graphic* graphics[kInline] = {};
    int graphicCount = 0;
    bool moreGraphics = false;

    explicit Parts(const Node& node)
    {
        for (std::size_t i = 0; i < node.ComponentCount(); ++i) {
            auto* ui = UiBehaviour::Of(node.ComponentAt(i));
            if (!ui) continue;
            switch (ui->Kind()) {
            case UiKind::RectTransform: if (!rect) rect = static_cast<RectTransform*>(ui); break;
            case UiKind::CanvasGroup: if (!group && ui->IsActiveAndEnabled()) group = static_cast<CanvasGroup*>(ui); break;
            case UiKind::RectMask: if (!mask && ui->IsActiveAndEnabled()) mask = static_cast<RectMask*>(ui); break;
            case UiKind::Canvas: if (!canvas && ui->IsActiveAndEnabled()) canvas = static_cast<Canvas*>(ui); break;
            case UiKind::Button: if (!button && ui->IsActiveAndEnabled()) button = static_cast<Button*>(ui); break;
            case UiKind::Graphic:
                if (graphicCount < kInline) graphics[graphicCount++] = static_cast<Graphic*>(ui);
                else moreGraphics = true;
                break;
            default: break;
            }
        }
    }
};

namespace {

// The axis-aligned box around the transformed rectangle; for a rotated node it is larger than the
// rectangle itself.
UiRect ScreenBounds(const Mat4& m, const LayoutRect& r)
{
    const Vec3 c[4] = {m.TransformPoint({r.x, r.y, 0}), m.TransformPoint({r.x, r.y + r.height, 0}),
                       m.TransformPoint({r.x + r.width, r.y + r.height, 0}), m.TransformPoint({r.x + r.width, r.y, 0})};
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const Vec3& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Most UI nodes are neither rotated nor scaled: skip the rotation maths.
Mat4 LocalMatrix(const Node& node)
{
    const Quat q = node.LocalRotation();
    if (q.x != 0 || q.y != 0 || q.z != 0) return Mat4::TRS(node.LocalPosition(), q, node.LocalScale());
    // Only scale and translation are written, so this path relies on a default Mat4 being the
    // identity.
    Mat4 m;
    const Vec3 p = node.LocalPosition(), s = node.LocalScale();
    m.m[0] = s.x;
    m.m[5] = s.y;
    m.m[10] = s.z;
    m.m[12] = p.x;
    m.m[13] = p.y;
    m.m[14] = p.z;
    return m;
}

// Scales the x and y axes and leaves the translation in elements 12 to 14 alone, so the node grows
// or shrinks about its own origin.
Mat4 Scaled(const Mat4& m, float s)
{
    Mat4 out = m;
    for (int i = 0; i < 3; ++i) {
        out.m[i] *= s;
        out.m[4 + i] *= s;
    }
    return out;
}

} // namespace

// The point is inside when it lies on the same side of all four edges. For the square (0,0),
// (10,0), (10,10), (0,10), the point (5,5) gives 50 for each edge, while (15,5) gives 50, then
// -50, and fails. A zero means the point is on the edge's line, so borders count as inside. The
// area sum, twice the signed area, rejects a collapsed quad, where every cross product could be
// zero.
bool PointInQuad(Vec2 p, const Vec2 (&q)[4])
{
    float sign = 0;
    float area = 0;
    for (int i = 0; i < 4; ++i) {
        const Vec2 a = q[i], b = q[(i + 1) % 4];
        area += a.x * b.y - b.x * a.y;
        const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        if (cross == 0) continue;
        if (sign == 0) sign = cross;
        else if ((cross > 0) != (sign > 0)) return false;
    }
    return area > 1e-6f || area < -1e-6f;
}

UiTree::UiTree()
{
    batches.reserve(64);
    path.reserve(32);
    laidOutRoots.reserve(32);
}

// A child must be re-anchored before its own children, since they are laid out against its
// rectangle. A child without a RectTransform passes its parent's rectangle through.
void UiTree::LayoutNode(Node& node, const LayoutRect& parentRect)
{
    for (std::size_t i = 0; i < node.ChildCount(); ++i) {
        Node& child = *node.Child(i);
        if (!child.ActiveInHierarchy()) continue;
        if (RectTransform* rt = OwnRectTransform(child)) {
            rt->Reanchor(parentRect);
            LayoutNode(child, rt->RectIn(parentRect));
        } else {
            LayoutNode(child, parentRect);
        }
    }
}

void UiTree::Layout(const std::vector<Canvas*>& canvases, Vec2 screenSize)
{
    screen = screenSize;
    // Setters lay out their own subtree at once; what the pass is for is a
    // tree that changed shape (nodes made, moved, switched on) or a screen of
    // another size. When neither happened it would move nothing.
    const Scene* scene = canvases.empty() ? nullptr : &canvases.front()->GetScene();
    bool same = scene && scene->StructureStamp() == laidOutStamp && screenSize == laidOutScreen;
    std::size_t roots = 0;
    // Goes through every root even once same is false: each canvas has to get the screen size, and
    // laidOutRoots has to be complete for the next comparison.
    for (Canvas* c : canvases) {
        if (!c->IsActiveAndEnabled() || !c->IsRootCanvas()) continue;
        c->SetScreenSize(screenSize);
        c->ApplyScreen();
        const RectTransform* rt = OwnRectTransform(c->GetNode());
        const LayoutRect rect = rt ? rt->Rect() : LayoutRect{};
        if (roots < laidOutRoots.size()) {
            const LayoutRect& was = laidOutRoots[roots];
            same = same && was.x == rect.x && was.y == rect.y && was.width == rect.width && was.height == rect.height;
            laidOutRoots[roots] = rect;
        } else {
            same = false;
            laidOutRoots.push_back(rect);
        }
        ++roots;
    }
    if (roots != laidOutRoots.size()) {
        same = false;
        laidOutRoots.resize(roots);
    }
    if (same) return;
    for (Canvas* c : canvases) {
        if (!c->IsActiveAndEnabled() || !c->IsRootCanvas()) continue;
        const RectTransform* rt = OwnRectTransform(c->GetNode());
        LayoutNode(c->GetNode(), rt ? rt->Rect() : LayoutRect{});
    }
    // Read after the pass: moving nodes is not a change of shape.
    if (scene) laidOutStamp = scene->StructureStamp();
    laidOutScreen = screenSize;
}

// A nested canvas without overrideSorting gets no batch and is drawn as part of its parent's.
// Batches sort by order, then by enable sequence: (1, seq 1), (0, seq 3), (0, seq 2) becomes (0,
// seq 2), (0, seq 3), (1, seq 1).
void UiTree::CollectBatches(const std::vector<Canvas*>& canvases)
{
    batches.clear();
    for (Canvas* c : canvases) {
        if (!c->IsActiveAndEnabled()) continue;
        const bool root = c->IsRootCanvas();
        if (!root && !c->overrideSorting) continue;
        Canvas* rootCanvas = root ? c : Canvas::RootCanvasOf(c->GetNode());
        if (!rootCanvas) continue;
        batches.push_back({c, rootCanvas, c->sortingOrder, c->EnableSequence()});
    }
    // Insertion sort: stable, in place, and the list is short.
    for (std::size_t i = 1; i < batches.size(); ++i) {
        const Batch b = batches[i];
        std::size_t j = i;
        while (j > 0 && (batches[j - 1].order > b.order ||
                         (batches[j - 1].order == b.order && batches[j - 1].sequence > b.sequence))) {
            batches[j] = batches[j - 1];
            --j;
        }
        batches[j] = b;
    }
}

UiTree::State UiTree::Enter(const State& parent, Node& node, const Parts& parts, bool rootCanvasNode) const
{
    State s = parent;
    // For the root canvas node the walk starts from ScreenFromCanvas, so its local matrix is not
    // applied on top.
    if (!rootCanvasNode) s.m = parent.m * LocalMatrix(node);
    if (parts.rect) s.rect = parts.rect->RectIn(parent.rect);
    if (parts.button && drawing) {
        const float k = parts.button->VisualScale();
        if (k != 1.0f) s.m = Scaled(s.m, k);
    }
    if (parts.group) {
        // Groups multiply: 0.5 inside 0.5 gives 0.25. Once a group has switched raycasts off, no
        // group below can switch them on again.
        s.alpha *= parts.group->alpha;
        s.raycastable = s.raycastable && parts.group->blocksRaycasts;
    }
    if (parts.mask && parts.rect) {
        UiRect b = ScreenBounds(s.m, s.rect);
        // Nested masks intersect. A box from x 100 to 300 under a clip from 0 to 150 leaves 100 to
        // 150, a width of 50; under a clip starting at 400 the width is negative and the subtree
        // is culled.
        if (parent.clip.w > 0) {
            const float x0 = std::max(b.x, parent.clip.x), y0 = std::max(b.y, parent.clip.y);
            const float x1 = std::min(b.x + b.w, parent.clip.x + parent.clip.w);
            const float y1 = std::min(b.y + b.h, parent.clip.y + parent.clip.h);
            b = {x0, y0, x1 - x0, y1 - y0};
        }
        // An empty clip would read as "no clip": cull the subtree instead.
        if (b.w <= 0 || b.h <= 0) s.culled = true;
        s.clip = b;
    }
    return s;
}

void UiTree::WalkNode(Node& node, const State& parent, const Batch& batch, bool batchRoot, UiVisitor& visitor)
{
    if (!node.ActiveInHierarchy()) return;
    const Parts parts(node);
    // A nested canvas with its own sorting is a batch of its own.
    if (!batchRoot && parts.canvas && parts.canvas->overrideSorting) return;
    const State s = Enter(parent, node, parts, &node == &batch.root->GetNode());
    if (s.culled) return;
    // The transition is applied in hit-test walks as well as drawing walks, ahead of this node's
    // graphics and its children.
    if (parts.button) {
        parts.button->ApplyTransition();
        if (parts.rect) visitor.VisitButtonArea(node, s.rect, s.m, s.clip, s.raycastable);
    }
    auto visit = [&](Graphic& g) {
        if (!g.IsActiveAndEnabled() || !parts.rect) return;
        visitor.Visit({g, node, s.rect, s.m, s.alpha, s.clip, s.raycastable, pixelsPerUnit, screen});
    };
    for (int i = 0; i < parts.graphicCount; ++i) visit(*parts.graphics[i]);
    // With six graphics, the loop above visits the first four and this one counts past them to
    // visit the fifth and sixth.
    if (parts.moreGraphics) {
        int seen = 0;
        for (std::size_t i = 0; i < node.ComponentCount(); ++i)
            if (auto* g = dynamic_cast<Graphic*>(&node.ComponentAt(i)))
                if (++seen > Parts::kInline) visit(*g);
    }
    for (std::size_t i = 0; i < node.ChildCount(); ++i) WalkNode(*node.Child(i), s, batch, false, visitor);
}

void UiTree::Walk(const std::vector<Canvas*>& canvases, UiVisitor& visitor, bool forDrawing)
{
    drawing = forDrawing;
    CollectBatches(canvases);
    for (const Batch& batch : batches) {
        Node& rootNode = batch.root->GetNode();
        pixelsPerUnit = batch.root->ScaleFactor();
        State base;
        base.m = batch.root->ScreenFromCanvas();
        Node& start = batch.canvas->GetNode();
        if (&start != &rootNode) {
            // What the nested canvas inherits: the path down from the root.
            path.clear();
            // Collected from the parent upwards and entered in reverse, so transform, alpha and
            // clip build up from the root down. The start node is left out because WalkNode enters
            // it itself.
            for (Node* n = start.Parent(); n && n != &rootNode; n = n->Parent()) path.push_back(n);
            path.push_back(&rootNode);
            for (auto it = path.rbegin(); it != path.rend() && !base.culled; ++it) {
                const Parts parts(**it);
                base = Enter(base, **it, parts, *it == &rootNode);
            }
            path.clear();
            if (base.culled) continue;
        }
        WalkNode(start, base, batch, true, visitor);
    }
}

} // namespace engine
