#pragma once
// A recycling list or grid of equal cells inside a scroll view. Every cell
// position is computed once by ShowList; only the cells that overlap the
// visible area have a live object. Cells that scroll out are deactivated and
// pushed onto a pool, cells that scroll in are taken from the pool (or copied
// from the cell template when it is empty) and filled by a callback. On the
// end of a drag the list snaps to whole cells along x and reports the cell
// that ended up in the middle.
//
// Placement: on the scroll view's node, after its ScrollRect, so that it
// gets the scroll view's begin-drag, drag and end-drag events after it.
// Template entry (every property optional; defaults as below):
//   { "type": "BaseLoopList", "m_Row": 1, "m_IsVertical": true,
//     "m_Spacing": 0, "isAlign": true, "m_CellTemplate": "Viewport/Content/cell" }
// The cell template is a node of the same instance; without one the first
// child of the scroll view's content is used. It must be the root of a
// template instance (write it as a nested template, { "template":
// "Prefab/UI/SomeCell" }), because new cells are built again from that
// template (engine::TemplateStore::InstantiateCopy) and then given the
// template's placement: anchors, pivot and size as Init normalised them.
//
// Cell objects are named by their 0-based index; callbacks get the index + 1.
// The list never destroys a cell object; they move between the content
// (active) and the pool (inactive) and go with the content. The list keeps
// handles to them: a pooled cell that someone else destroys is skipped, not
// reused, and a live one that goes is made again when its cell is next in
// view.

#include "engine/core/Math.h"
#include "engine/gui/PointerHandlers.h"
#include "engine/scene/Component.h"
#include "engine/scene/NodeHandle.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class ComponentEntry;
class Node;
class RectTransform;
class ScrollRect;
} // namespace engine

namespace game {

class BaseLoopList : public engine::Component,
                     public engine::BeginDragHandler,
                     public engine::DragHandler,
                     public engine::EndDragHandler {
public:
    // Fills a cell: (cell object, 1-based cell index).
    using CallBackFunc = std::function<void(engine::Node&, int)>;
    // Told the 1-based index of the middle cell when a drag ends.
    using CallBackIntervalFunc = std::function<void(int)>;

    struct CellInfo {
        // Top-left corner relative to the content's top-left corner, y
        // negative downwards.
        engine::Vec3 pos;
        // The live cell, or null while the cell is out of view.
        engine::NodeHandle obj;
    };

    // Settings.
    // Cells per row of a vertical list, per column of a horizontal one.
    int m_Row = 1;
    bool m_IsVertical = true;
    // Gap between neighbouring cells along both axes, in layout units.
    float m_Spacing = 0;
    // Snap to whole cells when a drag ends.
    bool isAlign = true;
    // Null: the content's first child, taken by Init.
    engine::NodeHandle m_CellTemplate;

    // State.
    engine::NodeHandle m_Content;
    engine::RectTransform* m_ContentRectTrans = nullptr;
    // The list's own rectangle: the visible area.
    engine::RectTransform* rectTrans = nullptr;
    float m_CellObjectWidth = 0;
    float m_CellObjectHeight = 0;
    std::vector<CellInfo> m_CellInfos;
    // Cell count of the last ShowList; -1 before the first.
    int m_MaxCount = -1;
    // A list has been shown.
    bool m_IsInited = false;
    // Init has prepared the list.
    bool m_isInited = false;
    // Inactive cell objects, the last pushed on top.
    std::vector<engine::NodeHandle> poolsObj;
    CallBackFunc m_CallBackFunc;
    CallBackIntervalFunc m_CallBackIntervalFunc;

    // Reads the settings of a template entry; subclasses' factories call it too.
    static void ReadSettings(BaseLoopList& list, engine::ComponentEntry& entry);

    void OnDrag(engine::PointerEventData& data) override;
    // Stores both callbacks; the first call also prepares the list (takes
    // the content and the cell template, normalises their placement and
    // makes ScrollRectListener the scroll view's only value-changed
    // listener). Throws when the scroll view, its content or the cell
    // template is missing or unusable.
    virtual void Init(CallBackFunc func, CallBackIntervalFunc intervalFunc);
    virtual void ShowList(const std::string& value);
    // Lays out num cells and shows those in view. Throws std::invalid_argument
    // when m_Row is below 1 or num is negative, std::logic_error before Init.
    virtual void ShowList(int num);
    // Fills again every live cell in view.
    virtual void UpdateList();
    // The visibility pass, on every scroll change.
    virtual void ScrollRectListener(engine::Vec2 value);
    // An active cell object under the content: from the pool, or a new copy
    // of the cell template when the pool is empty.
    virtual engine::Node& GetPoolsObj();
    // Deactivates cell and pushes it onto the pool; null is ignored.
    virtual void SetPoolsObj(engine::Node* cell);
    virtual void OnClickCell(engine::Node* cell);
    virtual void OnClickExpand(int index);
    virtual void SetToPageIndex(int index);
    void OnBeginDrag(engine::PointerEventData& data) override;
    // The snap to whole cells along x, then the interval callback.
    void OnEndDrag(engine::PointerEventData& data) override;

    // Fills one cell again if it is live and in view; index is 1-based.
    // Throws std::out_of_range outside 1..count. Nothing before ShowList.
    void UpdateCell(int index);

    // Whether a cell whose coordinate along the scroll axis is p lies wholly
    // outside the visible area at the content's current position; a cell
    // touching the edge counts as in view.
    bool IsOutRange(float p) const;

protected:
    void OnDestroy() override;

private:
    engine::Vec3 CellPos(int index) const;
    bool OutOfView(const CellInfo& info) const { return IsOutRange(m_IsVertical ? info.pos.y : info.pos.x); }
    void NormaliseAnchors(engine::RectTransform& rt) const;
    engine::Node& NewCell();
    void Func(engine::Node& cell);

    engine::ScrollRect* scroll = nullptr;
};

} // namespace game
