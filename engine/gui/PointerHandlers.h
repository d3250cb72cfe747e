#pragma once
// Interfaces a component implements to receive pointer events. The UI system
// finds the receiving node by walking up from the topmost raycast target
// under the finger to the first node that has an active component with the
// handler, and then calls every active component of that node that has it,
// in attach order.
//
// Sequence for one finger:
//   down:  PointerDown on the first node up the tree with a PointerDownHandler
//          (if none: the press goes to the first PointerClickHandler node);
//          InitializePotentialDrag on the first DragHandler node.
//   move:  past the drag threshold, BeginDrag on the drag node (and, when that
//          is not the pressed node, PointerUp to the pressed node, which then
//          gets no click); Drag on every later move.
//   up:    PointerUp on the pressed node; PointerClick on it when the finger
//          is released over the same click handler it went down on; Drop on
//          the first DropHandler node under the finger; EndDrag on the drag
//          node, with pointerCurrentRaycast the object under the finger.

#include "engine/gui/PointerEventData.h"

namespace engine {

class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};

class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};

class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};

class InitializePotentialDragHandler {
public:
    virtual ~InitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& data) = 0;
};

class BeginDragHandler {
public:
    virtual ~BeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& data) = 0;
};

class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void OnDrag(PointerEventData& data) = 0;
};

class EndDragHandler {
public:
    virtual ~EndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& data) = 0;
};

class DropHandler {
public:
    virtual ~DropHandler() = default;
    virtual void OnDrop(PointerEventData& data) = 0;
};

} // namespace engine
