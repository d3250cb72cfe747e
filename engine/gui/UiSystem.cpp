/*
 * Runs the UI's share of a frame: lays out the registered canvases, turns pointer events into
 * handler calls on nodes, and fills the draw list. Each finger that is down holds a slot whose
 * record carries its press and drag targets from PointerDown through PointerMove to PointerUp.
 * Targets come from a hit test that walks the same tree as drawing, then climbs to the nearest
 * ancestor with a suitable handler. Handlers may change the scene while they run, so the records
 * are read again between calls, and ForgetNode clears a node out of them.
 */
#include "engine/gui/UiSystem.h"

#include "engine/gui/Button.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/Graphic.h"
#include "engine/gui/PointerHandlers.h"
#include "engine/gui/UiQuadSink.h"
#include "engine/scene/Node.h"

#include <algorithm>

namespace engine {
namespace {

template <typename H>
bool HasHandler(const Node& n)
{
    for (std::size_t i = 0; i < n.ComponentCount(); ++i) {
        Component& c = n.ComponentAt(i);
        if (c.IsActiveAndEnabled() && dynamic_cast<H*>(&c)) return true;
    }
    return false;
}

// Events bubble: a hit on a label inside a button climbs parent by parent to the first node with
// an enabled H, the start node included.
template <typename H>
Node* FindHandlerUp(Node* start)
{
    for (Node* n = start; n; n = n->Parent())
        if (HasHandler<H>(*n)) return n;
    return nullptr;
}

// Every active handler of the node, in attach order; the index loop lets a
// handler attach components while it runs.
template <typename H, typename F>
void Execute(Node* n, F&& call)
{
    if (!n || !n->ActiveInHierarchy()) return;
    for (std::size_t i = 0; i < n->ComponentCount(); ++i) {
        Component& c = n->ComponentAt(i);
        if (!c.IsActiveAndEnabled()) continue;
        if (auto* h = dynamic_cast<H*>(&c)) call(*h);
    }
}

// Collects hits in walk order, back to front. Comparing with the last entry is enough to avoid
// duplicates, because a node's button area and its graphics are visited one after another, before
// its children.
class RaycastVisitor : public UiVisitor {
public:
    RaycastVisitor(Vec2 p, std::vector<Node*>& out) : point(p), results(out) {}
    void Visit(const UiVisit& v) override
    {
        if (v.graphic.raycastTarget) Hit(v.node, v.rect, v.screenFromLocal, v.clip, v.raycastable);
    }
    void VisitButtonArea(Node& node, const LayoutRect& rect, const Mat4& screenFromLocal, UiRect clip,
                         bool raycastable) override
    {
        Hit(node, rect, screenFromLocal, clip, raycastable);
    }

private:
    void Hit(Node& node, const LayoutRect& r, const Mat4& m, UiRect clip, bool raycastable)
    {
        if (!raycastable) return;
        if (clip.w > 0 &&
            (point.x < clip.x || point.y < clip.y || point.x > clip.x + clip.w || point.y > clip.y + clip.h))
            return;
        // The corners go through the full matrix, so a rotated node is hit on its real shape
        // rather than on its bounding box.
        const Vec3 c[4] = {m.TransformPoint({r.x, r.y + r.height, 0}), m.TransformPoint({r.x + r.width, r.y + r.height, 0}),
                           m.TransformPoint({r.x + r.width, r.y, 0}), m.TransformPoint({r.x, r.y, 0})};
        const Vec2 q[4] = {{c[0].x, c[0].y}, {c[1].x, c[1].y}, {c[2].x, c[2].y}, {c[3].x, c[3].y}};
        if (!PointInQuad(point, q)) return;
        // One entry per node even when it has several graphics.
        if (!results.empty() && results.back() == &node) return;
        results.push_back(&node);
    }

    Vec2 point;
    std::vector<Node*>& results;
};

class DrawVisitor : public UiVisitor {
public:
    explicit DrawVisitor(UiDrawList& out) : list(out) {}
    void Visit(const UiVisit& v) override
    {
        UiQuadSink sink(list, v.screenFromLocal, {1, 1, 1, v.alpha}, v.clip, v.screenSize, v.pixelsPerUnit);
        v.graphic.Populate(sink, v.rect);
    }

private:
    UiDrawList& list;
};

} // namespace

UiSystem::UiSystem(World& w) : world(w)
{
    canvases.reserve(64);
    hits.reserve(64);
    world.AddSystem(FramePhase::Ui, *this);
}

UiSystem::~UiSystem() { world.RemoveSystem(*this); }

UiSystem& UiSystem::Install(World& world)
{
    if (auto* ui = world.FindService<UiSystem>()) return *ui;
    UiSystem& ui = world.SetService(std::make_unique<UiSystem>(world));
    // Canvases enabled before the system existed.
    std::vector<Canvas*> existing;
    for (std::size_t i = 0; i < world.GetScene().RootCount(); ++i)
        world.GetScene().Root(i)->GetComponentsInChildren(existing);
    for (Canvas* c : existing)
        if (c->IsActiveAndEnabled()) ui.AddCanvas(*c);
    return ui;
}

UiSystem* UiSystem::Find(const World* world) { return world ? world->FindService<UiSystem>() : nullptr; }

// A size below one pixel is ignored and the last one stays. Layout runs at once, so rectangles are
// right before the next Step.
void UiSystem::SetScreenSize(int width, int height)
{
    if (width < 1 || height < 1) return;
    screen = {static_cast<float>(width), static_cast<float>(height)};
    Layout();
}

// The sequence is renewed even for a canvas already in the list: among canvases of equal sorting
// order, the one enabled last is drawn on top.
void UiSystem::AddCanvas(Canvas& canvas)
{
    canvas.enableSequence = ++canvasSequence;
    canvas.SetScreenSize(screen);
    if (std::find(canvases.begin(), canvases.end(), &canvas) == canvases.end()) canvases.push_back(&canvas);
}

void UiSystem::RemoveCanvas(Canvas& canvas) { std::erase(canvases, &canvas); }

// Clears the node from every finger's record. A forgotten press target gets no up or click on
// release, and a forgotten drag target ends the drag without an OnEndDrag.
void UiSystem::ForgetNode(const Node& node)
{
    for (PointerSlot& s : slots) {
        PointerEventData& d = s.data;
        if (d.pointerPress == &node) d.pointerPress = nullptr;
        if (d.pointerDrag == &node) {
            d.pointerDrag = nullptr;
            d.dragging = false;
        }
        if (d.pointerCurrentRaycast == &node) d.pointerCurrentRaycast = nullptr;
        if (d.pointerPressRaycast == &node) d.pointerPressRaycast = nullptr;
    }
}

void UiSystem::Layout() { tree.Layout(canvases, screen); }

void UiSystem::Step(float, float)
{
    // Layout comes first so that the hit tests use this frame's rectangles.
    Layout();
    if (input) ProcessInput(*input);
}

void UiSystem::ProcessInput(const InputFrame& frame)
{
    for (const InputEvent& e : frame.events) {
        switch (e.type) {
        case InputEventType::PointerDown: PointerDown(e.position, e.pointerId); break;
        case InputEventType::PointerMove: PointerMove(e.position, e.pointerId); break;
        case InputEventType::PointerUp: PointerUp(e.position, e.pointerId); break;
        default: break;
        }
    }
}

// A slot that already has this id wins, whether down or not; otherwise create takes over the first
// slot that is up. With all kMaxPointers slots down the result is null, and PointerDown drops the
// event.
UiSystem::PointerSlot* UiSystem::Slot(int pointerId, bool create)
{
    for (PointerSlot& s : slots)
        if (s.id == pointerId) return &s;
    if (!create) return nullptr;
    for (PointerSlot& s : slots)
        if (!s.down) {
            s.id = pointerId;
            return &s;
        }
    return nullptr;
}

const PointerEventData* UiSystem::Pointer(int pointerId) const
{
    for (const PointerSlot& s : slots)
        if (s.id == pointerId && s.down) return &s.data;
    return nullptr;
}

// Slots are reused, so their order says nothing about ids: with ids 3 and 1 down in the first two
// slots, the record of 1 is returned.
const PointerEventData* UiSystem::LowestPointer() const
{
    const PointerSlot* lowest = nullptr;
    for (const PointerSlot& s : slots)
        if (s.down && s.id >= 0 && s.id < kMaxPointers && (!lowest || s.id < lowest->id)) lowest = &s;
    return lowest ? &lowest->data : nullptr;
}

void UiSystem::PointerDown(Vec2 position, int pointerId)
{
    if (pointerId == 0) lastPrimaryPosition = position;
    PointerSlot* slot = Slot(pointerId, true);
    if (!slot) return;
    // A second down without an up between them: the old gesture is finished where it last was, so
    // its handlers still get their release.
    if (slot->down) PointerUp(slot->data.position, pointerId);
    PointerEventData& d = slot->data;
    d = PointerEventData{};
    d.pointerId = pointerId;
    d.position = d.pressPosition = position;
    d.eligibleForClick = true;
    slot->down = true;

    Node* hit = RaycastTop(position);
    d.pointerCurrentRaycast = d.pointerPressRaycast = hit;
    // A node with a down handler takes the press. Without one, the nearest click handler becomes
    // the press target, so a control that handles only clicks still gets them. The drag target is
    // looked up separately and may be another ancestor.
    Node* pressed = FindHandlerUp<PointerDownHandler>(hit);
    if (pressed) Execute<PointerDownHandler>(pressed, [&](PointerDownHandler& h) { h.OnPointerDown(d); });
    else pressed = FindHandlerUp<PointerClickHandler>(hit);
    d.pointerPress = pressed;
    d.pointerDrag = FindHandlerUp<DragHandler>(hit);
    if (d.pointerDrag)
        Execute<InitializePotentialDragHandler>(d.pointerDrag.Get(), [&](InitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
}

void UiSystem::PointerMove(Vec2 position, int pointerId)
{
    if (pointerId == 0) lastPrimaryPosition = position;
    PointerSlot* slot = Slot(pointerId, false);
    if (!slot || !slot->down) return;
    PointerEventData& d = slot->data;
    d.delta = position - d.position;
    d.position = position;
    d.pointerCurrentRaycast = RaycastTop(position);

    // Travel is measured from the press position, not from the last event: pressed at (100, 100)
    // and moved to (106, 108) is a length of 10, which meets the default threshold.
    if (d.pointerDrag && !d.dragging &&
        (!d.useDragThreshold || (position - d.pressPosition).Length() >= dragThreshold)) {
        d.dragging = true;
        Execute<BeginDragHandler>(d.pointerDrag.Get(), [&](BeginDragHandler& h) { h.OnBeginDrag(d); });
        // The drag takes the gesture over: the pressed control lets go.
        if (d.pointerPress && d.pointerPress != d.pointerDrag) {
            Execute<PointerUpHandler>(d.pointerPress.Get(), [&](PointerUpHandler& h) { h.OnPointerUp(d); });
            d.eligibleForClick = false;
            d.pointerPress = nullptr;
        }
    }
    // Also runs for the event that began the drag. The target is checked again because the
    // handlers above may have led to ForgetNode.
    if (d.dragging && d.pointerDrag) Execute<DragHandler>(d.pointerDrag.Get(), [&](DragHandler& h) { h.OnDrag(d); });
}

// Handlers run in a fixed order: up, click, drop, end drag. The slot stays down until all have
// run, so Pointer still finds the record from inside them.
void UiSystem::PointerUp(Vec2 position, int pointerId)
{
    if (pointerId == 0) lastPrimaryPosition = position;
    PointerSlot* slot = Slot(pointerId, false);
    if (!slot || !slot->down) return;
    PointerEventData& d = slot->data;
    d.delta = position - d.position;
    d.position = position;
    Node* hit = RaycastTop(position);
    d.pointerCurrentRaycast = hit;

    Node* pressed = d.pointerPress.Get();
    Execute<PointerUpHandler>(pressed, [&](PointerUpHandler& h) { h.OnPointerUp(d); });
    // pressed was read before the up handler ran. Comparing it with the record again catches a
    // node forgotten meanwhile, and the last test requires the release to bubble up to the same
    // node as the press.
    if (pressed && d.eligibleForClick && d.pointerPress == pressed && FindHandlerUp<PointerClickHandler>(d.pointerCurrentRaycast.Get()) == pressed) {
        // Asked before the click runs, which may close the button's screen.
        const Button* button = pressed->GetComponent<Button>();
        const bool buttonClick = button && button->IsActiveAndEnabled() && button->IsInteractable();
        Execute<PointerClickHandler>(pressed, [&](PointerClickHandler& h) { h.OnPointerClick(d); });
        if (buttonClick) onButtonClicked.Invoke();
    }
    if (d.pointerDrag && d.dragging) {
        if (Node* drop = FindHandlerUp<DropHandler>(d.pointerCurrentRaycast.Get()))
            Execute<DropHandler>(drop, [&](DropHandler& h) { h.OnDrop(d); });
        if (d.pointerDrag) Execute<EndDragHandler>(d.pointerDrag.Get(), [&](EndDragHandler& h) { h.OnEndDrag(d); });
    }
    d.pointerPress = nullptr;
    d.pointerDrag = nullptr;
    d.dragging = false;
    d.eligibleForClick = false;
    slot->down = false;
}

// The visitor collects back to front, hence the reversal.
void UiSystem::Raycast(Vec2 screenPoint, std::vector<Node*>& results)
{
    results.clear();
    RaycastVisitor visitor(screenPoint, results);
    tree.Walk(canvases, visitor, false);
    std::reverse(results.begin(), results.end());
}

Node* UiSystem::RaycastTop(Vec2 screenPoint)
{
    Raycast(screenPoint, hits);
    Node* top = hits.empty() ? nullptr : hits.front();
    // A scratch list: nothing in it may outlive the call.
    hits.clear();
    return top;
}

bool UiSystem::IsPointerOverUi(Vec2 screenPoint) { return RaycastTop(screenPoint) != nullptr; }

bool UiSystem::IsPointerOverUi()
{
    // The position starts at -1, so this also covers the time before the first event of pointer 0.
    if (lastPrimaryPosition.x < 0) return false;
    return IsPointerOverUi(lastPrimaryPosition);
}

void UiSystem::BuildDrawList(UiDrawList& out)
{
    out.Clear();
    // Handlers and other code may have changed the tree since Step. UiTree::Layout returns early
    // when nothing has changed, so the second call is cheap.
    Layout();
    DrawVisitor visitor(out);
    tree.Walk(canvases, visitor, true);
}

} // namespace engine
