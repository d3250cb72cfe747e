/*
 * Fits canvases to the screen and converts between screen pixels and canvas units. The outermost
 * enabled canvas sets the scale, and nested ones ask it for theirs. Awake finds or adds the rect,
 * takes the UI system's screen size and calls ApplyScreen, which sizes a root. SetScreenSize only
 * stores the size, so ApplyScreen must follow for the rect to change.
 */
#include "engine/gui/Canvas.h"

#include "engine/gui/RectTransform.h"
#include "engine/gui/UiSystem.h"
#include "engine/scene/Node.h"

#include <cmath>

namespace engine {
namespace {

// What GetComponent<Canvas>() finds, told apart by family and kind: the
// layout pass asks each canvas every frame whether it is a root.
Canvas* OwnCanvas(const Node& node)
{
    for (std::size_t i = 0; i < node.ComponentCount(); ++i) {
        Component& c = node.ComponentAt(i);
        UiBehaviour* ui = UiBehaviour::Of(c);
        if (ui && ui->Kind() == UiKind::Canvas && !c.IsDestroyed()) return static_cast<Canvas*>(ui);
    }
    return nullptr;
}

} // namespace

// Climbs to the top and keeps overwriting found, so the outermost enabled canvas wins; null when
// there is none.
Canvas* Canvas::RootCanvasOf(const Node& node)
{
    Canvas* found = nullptr;
    for (const Node* n = &node; n; n = n->Parent())
        if (Canvas* c = OwnCanvas(*n))
            if (c->Enabled()) found = c;
    return found;
}

// Looks only above its own node. False therefore means an enabled canvas exists up there, which is
// why callers can dereference RootCanvasOf without a null check.
bool Canvas::IsRootCanvas() const
{
    for (const Node* n = GetNode().Parent(); n; n = n->Parent())
        if (const Canvas* c = OwnCanvas(*n))
            if (c->Enabled()) return false;
    return true;
}

void Canvas::SetScreenSize(Vec2 size)
{
    // Keeps the last size, since a zero would spoil the logarithms and divisions below.
    if (size.x < 1 || size.y < 1) return;
    screenSize = size;
}

float Canvas::ScaleFactor() const
{
    if (!IsRootCanvas()) return RootCanvasOf(GetNode())->ScaleFactor();
    if (scale.known && scale.screen == screenSize && scale.reference == referenceResolution && scale.match == matchWidthOrHeight)
        return scale.factor;
    const float logW = std::log2(screenSize.x / referenceResolution.x);
    const float logH = std::log2(screenSize.y / referenceResolution.y);
    // Blended in log space so that ratios average evenly: a 3200x600 screen over 800x600 gives
    // logs 2 and 0, and a match of 0.5 gives 2^1 = 2, where a plain mean would give 2.5.
    scale = {screenSize, referenceResolution, matchWidthOrHeight, std::exp2(Lerp(logW, logH, Clamp01(matchWidthOrHeight))), true};
    return scale.factor;
}

Vec2 Canvas::Size() const
{
    if (!IsRootCanvas()) return RootCanvasOf(GetNode())->Size();
    const float s = ScaleFactor();
    return {screenSize.x / s, screenSize.y / s};
}

Mat4 Canvas::ScreenFromCanvas() const
{
    const Canvas* root = IsRootCanvas() ? this : RootCanvasOf(GetNode());
    const float s = root->ScaleFactor();
    Mat4 m = Mat4::Identity();
    m.m[0] = s;
    // Canvas y points up and screen y down, hence the minus; the canvas origin lands on the screen
    // centre.
    m.m[5] = -s;
    m.m[12] = root->screenSize.x * 0.5f;
    m.m[13] = root->screenSize.y * 0.5f;
    return m;
}

Vec2 Canvas::ScreenToCanvas(Vec2 screen) const
{
    const Canvas* root = IsRootCanvas() ? this : RootCanvasOf(GetNode());
    const float s = root->ScaleFactor();
    // On an 800x600 screen at scale 2, the top-right corner (800, 0) becomes (200, 150).
    return {(screen.x - root->screenSize.x * 0.5f) / s, (root->screenSize.y * 0.5f - screen.y) / s};
}

Vec2 Canvas::CanvasToScreen(Vec2 p) const
{
    const Canvas* root = IsRootCanvas() ? this : RootCanvasOf(GetNode());
    const float s = root->ScaleFactor();
    return {p.x * s + root->screenSize.x * 0.5f, root->screenSize.y * 0.5f - p.y * s};
}

void Canvas::ApplyScreen()
{
    if (!rect) rect = &EnsureRectTransform(GetNode());
    if (!IsRootCanvas()) return;
    const Vec2 size = Size();
    Node& node = GetNode();
    // A worldHeight of 10 over a canvas 600 high gives 1/60 per unit.
    const float unit = worldHeight > 0 ? worldHeight / size.y : 1.0f;
    if (node.LocalScale() != Vec3{unit, unit, unit}) node.SetLocalScale({unit, unit, unit});
    if (rect->anchorMin != Vec2{0.5f, 0.5f} || rect->anchorMax != Vec2{0.5f, 0.5f} || rect->pivot != Vec2{0.5f, 0.5f}) {
        rect->anchorMin = rect->anchorMax = rect->pivot = {0.5f, 0.5f};
        // The anchors are written here without SetAnchors, so refKnown is reset by hand.
        rect->refKnown = false;
    }
    rect->SetSizeDelta(size);
}

void Canvas::Awake()
{
    rect = GetNode().GetComponent<RectTransform>();
    if (!rect) {
        // A nested canvas without a placement of its own is a screen: it
        // fills its parent.
        rect = &GetNode().AddComponent<RectTransform>();
        rect->SetAnchors({0, 0}, {1, 1});
        rect->SetSizeDelta({0, 0});
    }
    if (UiSystem* ui = UiSystem::Find(FindWorld())) screenSize = ui->ScreenSize();
    // Comes after the screen size is taken, as a root is sized from it; a root also trades the
    // stretched anchors above for centred ones.
    ApplyScreen();
}

void Canvas::OnEnable()
{
    if (UiSystem* ui = UiSystem::Find(FindWorld())) ui->AddCanvas(*this);
}

void Canvas::OnDisable()
{
    if (UiSystem* ui = UiSystem::Find(FindWorld())) ui->RemoveCanvas(*this);
}

} // namespace engine
