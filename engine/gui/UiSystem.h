#pragma once
// The UI event system and the UI's part of the frame. It runs in the
// World's Ui phase: the layout pass over every active canvas, then the
// frame's pointer events (engine::InputFrame, filled by the platform or by
// hand in tests), dispatched to the topmost raycast target under the finger
// exactly as a finger would press it: pointer down/up, clicks (press and
// release on the same button), drags with the object under the finger at
// release, scroll views. The renderer asks for BuildDrawList once a frame.
//
// Screen size: set by the launcher with SetScreenSize; headless runs keep
// the design size 640 x 1136, so canvas units are screen pixels there.
//
// One per World, as a service: Install creates it and hooks it into the
// World's Ui phase. Canvases find it when they are enabled.

#include "engine/core/Math.h"
#include "engine/graphics/UiDrawList.h"
#include "engine/gui/PointerEventData.h"
#include "engine/gui/UiEvent.h"
#include "engine/gui/UiTree.h"
#include "engine/core/InputEvent.h"
#include "engine/world/World.h"

#include <array>
#include <cstdint>
#include <vector>

namespace engine {

class Canvas;
class Node;

class UiSystem : public FrameSystem {
public:
    static constexpr int kMaxPointers = 8;

    explicit UiSystem(World& world);
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // The World's UI system, created and added to the Ui phase on first call.
    static UiSystem& Install(World& world);
    // The World's UI system, or null (also for a null World: a component's
    // FindWorld() on a scene of its own).
    static UiSystem* Find(const World* world);

    void SetScreenSize(int width, int height);
    Vec2 ScreenSize() const { return screen; }
    // Pixels a finger must travel before a drag begins.
    float dragThreshold = 10;
    // After a button's click has run: one place to give every button of
    // every screen its click sound.
    UiEvent<> onButtonClicked;

    // The frame's input, read by every Step; null: no input.
    void SetInput(const InputFrame* frame) { input = frame; }

    // Layout, then the input's pointer events.
    void Step(float scaledDt, float unscaledDt) override;
    void Layout();
    void ProcessInput(const InputFrame& frame);
    // One pointer event, as ProcessInput dispatches them (automation drives
    // the UI through these too).
    void PointerDown(Vec2 position, int pointerId = 0);
    void PointerMove(Vec2 position, int pointerId = 0);
    void PointerUp(Vec2 position, int pointerId = 0);

    // Every raycast target under a screen point, topmost first, into a
    // buffer the caller keeps (cleared first; no allocation once it has
    // grown). Hits follow the draw order: later canvases, then later nodes
    // in tree order, are on top.
    void Raycast(Vec2 screenPoint, std::vector<Node*>& results);
    Node* RaycastTop(Vec2 screenPoint);
    bool IsPointerOverUi(Vec2 screenPoint);
    // The first finger's (or the mouse's) last position is over the UI.
    bool IsPointerOverUi();
    // The record of a finger that is down, or null.
    const PointerEventData* Pointer(int pointerId) const;
    // The record of the lowest-numbered finger (0 to kMaxPointers - 1) that
    // is down, or null: one pass over the slots, for a check every frame.
    const PointerEventData* LowestPointer() const;

    // Lays out and fills the list with the frame's quads, back to front.
    void BuildDrawList(UiDrawList& out);

    // Called by canvases and rect transforms.
    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);
    void ForgetNode(const Node& node);

private:
    struct PointerSlot {
        int id = -1;
        bool down = false;
        PointerEventData data;
    };
    PointerSlot* Slot(int pointerId, bool create);

    World& world;
    const InputFrame* input = nullptr;
    Vec2 screen{640, 1136};
    std::vector<Canvas*> canvases;
    std::uint64_t canvasSequence = 0;
    UiTree tree;
    std::vector<Node*> hits;
    std::array<PointerSlot, kMaxPointers> slots;
    Vec2 lastPrimaryPosition{-1, -1};
};

} // namespace engine
