#pragma once
// What the UI system tells pointer and drag handlers about one finger (or the
// mouse). The UI system keeps one record per finger for as long as it is
// down, so a handler may keep a pointer to it until its pointer-up or
// end-drag arrives. The nodes it names are handles: a press outlives frames,
// and a node that goes meanwhile reads as none.

#include "engine/core/Math.h"
#include "engine/scene/NodeHandle.h"

namespace engine {

class Node;

struct PointerEventData {
    int pointerId = 0;
    // Screen pixels, origin top-left.
    Vec2 position;
    // Movement since the previous event of this finger.
    Vec2 delta;
    Vec2 pressPosition;
    // Topmost raycast target under the finger now (at release for pointer-up,
    // drop and end-drag), or null.
    NodeHandle pointerCurrentRaycast;
    // Topmost raycast target under the finger when it went down.
    NodeHandle pointerPressRaycast;
    // The node whose handlers took the press (pointer-down, or click), or null.
    NodeHandle pointerPress;
    // The node whose drag handlers follow this finger, or null.
    NodeHandle pointerDrag;
    bool dragging = false;
    // Still a click candidate: no drag has taken the press over.
    bool eligibleForClick = false;
    // Handlers of initialize-potential-drag may clear it to start dragging at once.
    bool useDragThreshold = true;
};

} // namespace engine
