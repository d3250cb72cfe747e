/*
 * Works out rectangles from anchors, pivot and size delta, moves nodes when those change, and maps
 * between screen points and a node's plane. Rectangles are not stored: Rect asks the nearest
 * ancestor with a RectTransform for its rectangle, which asks its own in turn. What is stored is
 * anchorRef, the point the anchored position was last measured from, with refParent and refKnown
 * telling whether it still applies. Reanchor compares it with the present reference and shifts the
 * node by the difference, and LayoutSubtree carries this down to the descendants.
 */
#include "engine/gui/RectTransform.h"

#include "engine/gui/Canvas.h"
#include "engine/gui/UiSystem.h"
#include "engine/scene/Node.h"

#include <cmath>

namespace engine {
namespace {


Vec2 Lerp2(Vec2 a, Vec2 b, Vec2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }

// Ray along the canvas's z through a canvas point, against the plane of a
// node whose space is canvasFromLocal; gives the hit in canvas space.
bool HitPlane(const Mat4& canvasFromLocal, Vec2 canvasPoint, Vec3& hit)
{
    const Vec3 origin = canvasFromLocal.TransformPoint({0, 0, 0});
    // The cross product of the transformed x and y axes stays perpendicular to the plane under
    // rotation and uneven scale, where a transformed z axis might not.
    const Vec3 normal = Cross(canvasFromLocal.TransformVector({1, 0, 0}), canvasFromLocal.TransformVector({0, 1, 0}));
    // Refuses a plane that is edge-on to the ray. The small addend also catches a zero normal, as
    // from a scale of 0, which would otherwise pass as 0 < 0 and lead to a division by zero.
    if (std::fabs(normal.z) < 1e-6f * (normal.Length() + 1e-12f)) return false;
    const Vec3 start{canvasPoint.x, canvasPoint.y, 0};
    // The ray's direction is (0, 0, 1), so its dot product with the normal is simply normal.z.
    const float t = Dot(origin - start, normal) / normal.z;
    hit = start + Vec3{0, 0, 1} * t;
    return true;
}

} // namespace

RectTransform* OwnRectTransform(const Node& node)
{
    for (std::size_t i = 0; i < node.ComponentCount(); ++i) {
        Component& c = node.ComponentAt(i);
        UiBehaviour* ui = UiBehaviour::Of(c);
        if (ui && ui->Kind() == UiKind::RectTransform && !c.IsDestroyed()) return static_cast<RectTransform*>(ui);
    }
    return nullptr;
}

RectTransform* FindRectTransformUp(const Node& node)
{
    for (const Node* n = &node; n; n = n->Parent())
        if (auto* rt = OwnRectTransform(*n)) return rt;
    return nullptr;
}

RectTransform& EnsureRectTransform(Node& node)
{
    if (auto* rt = OwnRectTransform(node)) return *rt;
    return node.AddComponent<RectTransform>();
}

LayoutRect RectTransform::RectIn(const LayoutRect& parentRect) const
{
    // With equal anchors the span is 0 and sizeDelta is the whole size. With anchors 0 and 1 in a
    // parent 640 wide, a sizeDelta of -40 gives 600, and pivot 0.5 puts the left edge at -300.
    const Vec2 span{anchorMax.x - anchorMin.x, anchorMax.y - anchorMin.y};
    const Vec2 size{parentRect.width * span.x + sizeDelta.x, parentRect.height * span.y + sizeDelta.y};
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

LayoutRect RectTransform::ParentRect() const
{
    const Node* parent = GetNode().Parent();
    if (!parent) return {};
    const RectTransform* prt = FindRectTransformUp(*parent);
    // Ancestors without a RectTransform are skipped. With none at all the empty rectangle puts the
    // anchors at the origin, and the size is just sizeDelta.
    return prt ? prt->Rect() : LayoutRect{};
}

LayoutRect RectTransform::Rect() const { return RectIn(ParentRect()); }

Vec2 RectTransform::AnchorReference(const LayoutRect& parentRect) const
{
    // The reference lies between the two anchor points at the pivot's fraction. For a parent
    // running from -320 to 320 with anchors 0 and 1, pivot 0.5 gives 0 and pivot 0.25 gives -160.
    const Vec2 minPos{parentRect.x + anchorMin.x * parentRect.width, parentRect.y + anchorMin.y * parentRect.height};
    const Vec2 maxPos{parentRect.x + anchorMax.x * parentRect.width, parentRect.y + anchorMax.y * parentRect.height};
    return Lerp2(minPos, maxPos, pivot);
}

void RectTransform::Reanchor(const LayoutRect& parentRect)
{
    Node& node = GetNode();
    const Vec2 ref = AnchorReference(parentRect);
    if (!refKnown || refParent != node.Parent()) {
        // First sight, or moved by Node::SetParent: the local position stands.
        anchorRef = ref;
        refParent = node.Parent();
        refKnown = true;
        return;
    }
    // Leaves the node untouched when nothing moved. Otherwise the shift equals the reference's own
    // move: for a node anchored to the right edge of a centred parent that grows from 640 to 800
    // wide, the reference goes from 320 to 400 and the node moves by 80.
    if (ref == anchorRef) return;
    Vec3 p = node.LocalPosition();
    p.x += ref.x - anchorRef.x;
    p.y += ref.y - anchorRef.y;
    node.SetLocalPosition(p);
    anchorRef = ref;
}

void RectTransform::LayoutSubtree()
{
    // Computed once and handed down, so descendants use RectIn instead of each walking back up
    // through its ancestors.
    const LayoutRect own = Rect();
    // Index loop and a small explicit recursion: no allocation.
    struct Walk {
        static void Children(Node& n, const LayoutRect& rect)
        {
            for (std::size_t i = 0; i < n.ChildCount(); ++i) {
                Node& child = *n.Child(i);
                if (RectTransform* rt = OwnRectTransform(child)) {
                    rt->Reanchor(rect);
                    Children(child, rt->RectIn(rect));
                } else {
                    // A plain node passes on the rectangle it was given, which matches how
                    // ParentRect skips such nodes.
                    Children(child, rect);
                }
            }
        }
    };
    Walk::Children(GetNode(), own);
}

void RectTransform::Changed()
{
    Reanchor(ParentRect());
    LayoutSubtree();
}

void RectTransform::SetAnchorMin(Vec2 value) { SetAnchors(value, anchorMax); }
void RectTransform::SetAnchorMax(Vec2 value) { SetAnchors(anchorMin, value); }

void RectTransform::SetAnchors(Vec2 min, Vec2 max)
{
    // Settles the reference under the old anchors first. Without this a pending parent resize
    // would be mixed into the change, and a node not yet laid out would take the new reference as
    // its first one and lose its anchored position.
    Reanchor(ParentRect());
    anchorMin = min;
    anchorMax = max;
    Changed();
}

void RectTransform::SetPivot(Vec2 value)
{
    // The old pivot has to be settled first, as in SetAnchors. The subtree follows because the
    // rectangle shifts around the node: 100 wide, it starts at -50 with pivot 0.5 and at 0 with
    // pivot 0.
    Reanchor(ParentRect());
    pivot = value;
    Changed();
}

void RectTransform::SetSizeDelta(Vec2 value)
{
    // The node's size plays no part in its own anchor reference, so only the descendants need a
    // new layout.
    if (value == sizeDelta) return;
    sizeDelta = value;
    LayoutSubtree();
}

void RectTransform::SetSize(Vec2 size)
{
    const LayoutRect parent = ParentRect();
    // Solves RectIn for sizeDelta: a wanted width of 600 in a 640 wide parent with anchors 0 and 1
    // gives -40.
    SetSizeDelta({size.x - parent.width * (anchorMax.x - anchorMin.x), size.y - parent.height * (anchorMax.y - anchorMin.y)});
}

Vec2 RectTransform::AnchoredPosition() const
{
    const Vec3 p = GetNode().LocalPosition();
    // The stored reference is preferred even if the parent has been resized since, because the
    // node has not been shifted yet and its position still belongs to the old reference.
    const Vec2 ref = (refKnown && refParent == GetNode().Parent()) ? anchorRef : AnchorReference(ParentRect());
    return {p.x - ref.x, p.y - ref.y};
}

void RectTransform::SetAnchoredPosition(Vec2 value)
{
    // Brings anchorRef up to date before it is used as the base; z is kept.
    Reanchor(ParentRect());
    Node& node = GetNode();
    const Vec3 p = node.LocalPosition();
    node.SetLocalPosition({anchorRef.x + value.x, anchorRef.y + value.y, p.z});
}

void RectTransform::GetLocalCorners(Vec3 (&out)[4]) const
{
    const LayoutRect r = Rect();
    out[0] = {r.x, r.y, 0};
    out[1] = {r.x, r.y + r.height, 0};
    out[2] = {r.x + r.width, r.y + r.height, 0};
    out[3] = {r.x + r.width, r.y, 0};
}

void RectTransform::GetWorldCorners(Vec3 (&out)[4]) const
{
    GetLocalCorners(out);
    const Mat4 m = GetNode().LocalToWorld();
    for (auto& c : out) c = m.TransformPoint(c);
}

Canvas* RectTransform::RootCanvas() const { return Canvas::RootCanvasOf(GetNode()); }

Mat4 RectTransform::CanvasFromLocal() const
{
    const Canvas* root = RootCanvas();
    if (!root) return Mat4::Identity();
    const Node* rootNode = &root->GetNode();
    Mat4 m = Mat4::Identity();
    // Walking upwards, each parent's transform goes on the left. The root canvas's own transform
    // is left out, so the result stays in canvas units.
    for (const Node* n = &GetNode(); n && n != rootNode; n = n->Parent())
        m = Mat4::TRS(n->LocalPosition(), n->LocalRotation(), n->LocalScale()) * m;
    return m;
}

bool RectTransform::GetScreenCorners(Vec2 (&out)[4]) const
{
    const Canvas* root = RootCanvas();
    if (!root) return false;
    const Mat4 m = root->ScreenFromCanvas() * CanvasFromLocal();
    Vec3 local[4];
    GetLocalCorners(local);
    for (int i = 0; i < 4; ++i) {
        const Vec3 s = m.TransformPoint(local[i]);
        out[i] = {s.x, s.y};
    }
    return true;
}

bool RectTransform::ScreenPointToLocalPoint(Vec2 screen, Vec2& local) const
{
    const Canvas* root = RootCanvas();
    if (!root) return false;
    const Mat4 canvasFromLocal = CanvasFromLocal();
    Vec3 hit;
    if (!HitPlane(canvasFromLocal, root->ScreenToCanvas(screen), hit)) return false;
    // The hit lies on the node's plane, so its local z is zero apart from rounding and can be
    // dropped.
    const Vec3 p = canvasFromLocal.Inverse().TransformPoint(hit);
    local = {p.x, p.y};
    return true;
}

bool RectTransform::ScreenPointToWorldPoint(Vec2 screen, Vec3& world) const
{
    const Canvas* root = RootCanvas();
    if (!root) return false;
    Vec3 hit;
    if (!HitPlane(CanvasFromLocal(), root->ScreenToCanvas(screen), hit)) return false;
    world = root->GetNode().LocalToWorld().TransformPoint(hit);
    return true;
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const
{
    Vec2 local;
    return ScreenPointToLocalPoint(screen, local) && Rect().Contains(local);
}

void RectTransform::OnDestroy()
{
    if (UiSystem* ui = UiSystem::Find(FindWorld())) ui->ForgetNode(GetNode());
}

void RectTransform::SetParent(Node* newParent, bool worldPositionStays)
{
    Node& node = GetNode();
    if (newParent == node.Parent()) return;
    // Has to be read before the move, while the reference still belongs to the old parent.
    const Vec2 anchored = AnchoredPosition();
    node.SetParent(newParent, worldPositionStays);
    // Makes Reanchor adopt the new parent's reference without shifting the node. The local
    // position left by Node::SetParent then stands, unless the anchored position is put back
    // below.
    refKnown = false;
    Reanchor(ParentRect());
    if (!worldPositionStays) SetAnchoredPosition(anchored);
    LayoutSubtree();
}

} // namespace engine
