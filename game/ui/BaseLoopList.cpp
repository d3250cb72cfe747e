/*
 * Shows a long scrolling list or grid with cells for just the entries in view, reusing cells that
 * scroll out. Init must come first: it checks the screen, measures the cell template and listens
 * to the scroll view. ShowList then sizes the content and gives every entry a position in
 * m_CellInfos, and ScrollRectListener swaps cells between entries and poolsObj as the content
 * moves. A cell's node name holds its entry's zero-based index, which Func turns into the 1-based
 * index for the fill callback. Two flags track this: m_isInited is set by Init, m_IsInited by the
 * first finished ShowList.
 */
#include "game/ui/BaseLoopList.h"

#include "engine/gui/RectTransform.h"
#include "engine/gui/ScrollRect.h"
#include "engine/world/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/world/TemplateStore.h"
#include "engine/world/World.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace game {

using engine::Node;
using engine::RectTransform;
using engine::Vec2;
using engine::Vec3;

namespace {

// The whole part of a quotient as the interval callback wants it; a
// degenerate cell width (0 / 0) must not become undefined behaviour.
int WholePart(float q)
{
    if (!std::isfinite(q)) return 0;
    return static_cast<int>(std::clamp(std::trunc(q), static_cast<float>(INT_MIN), static_cast<float>(INT_MAX)));
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

} // namespace

void BaseLoopList::ReadSettings(BaseLoopList& list, engine::ComponentEntry& entry)
{
    // The list's present value is passed as the fallback for each setting.
    list.m_Row = entry.Get<int>("m_Row", list.m_Row);
    list.m_IsVertical = entry.Get<bool>("m_IsVertical", list.m_IsVertical);
    list.m_Spacing = entry.Get<float>("m_Spacing", list.m_Spacing);
    list.isAlign = entry.Get<bool>("isAlign", list.isAlign);
    BaseLoopList* target = &list;
    entry.NodeRef("m_CellTemplate", [target](Node& node) { target->m_CellTemplate = &node; }, false);
}

void BaseLoopList::OnDrag(engine::PointerEventData&) {}

void BaseLoopList::Init(CallBackFunc func, CallBackIntervalFunc intervalFunc)
{
    // The callbacks are replaced on every call, before the early return, so a second Init can swap
    // them without setting the list up again.
    m_CallBackFunc = std::move(func);
    m_CallBackIntervalFunc = std::move(intervalFunc);
    if (m_isInited) return;

    // Everything is checked before anything changes, so a failed Init can
    // be retried once the screen is fixed.
    const std::string self = Quoted(GetNode().Name());
    auto* scrollRect = GetNode().GetComponent<engine::ScrollRect>();
    if (!scrollRect) throw std::logic_error("BaseLoopList::Init(): node " + self + " has no ScrollRect");
    if (!scrollRect->content)
        throw std::logic_error("BaseLoopList::Init(): the ScrollRect on " + self + " has no content");
    Node& content = scrollRect->content->GetNode();
    Node* cell = m_CellTemplate.Get();
    // With no template set, the first child of the content serves as one.
    if (!cell && content.ChildCount() > 0) cell = content.Child(0);
    if (!cell)
        throw std::logic_error("BaseLoopList::Init(): " + self + " has no cell template and its content " +
                               Quoted(content.Name()) + " has no child");
    auto* cellRect = cell->GetComponent<RectTransform>();
    if (!cellRect)
        throw std::logic_error("BaseLoopList::Init(): cell template " + Quoted(cell->Name()) + " has no RectTransform");
    if (!engine::TemplateStore::CanInstantiateCopy(*cell))
        throw std::logic_error("BaseLoopList::Init(): cell template " + Quoted(cell->Name()) +
                               " is not the root of a template instance (write it as a nested template), so no "
                               "cells can be made from it");

    scroll = scrollRect;
    m_Content = &content;
    m_ContentRectTrans = scrollRect->content;
    m_CellTemplate = cell;

    // The template is the first cell handed out.
    SetPoolsObj(cell);
    // With pivot and anchors at the top left, a cell's position is that of its own top-left
    // corner, which is what CellPos produces and IsOutRange compares.
    cellRect->SetPivot({0, 1});
    NormaliseAnchors(*cellRect);
    cellRect->SetAnchoredPosition({0, 0});
    const Vec2 cellSize = cellRect->Size();
    // Measured once: all later positions, content sizes and range tests take every cell to be this
    // big.
    m_CellObjectWidth = cellSize.x;
    m_CellObjectHeight = cellSize.y;

    rectTrans = &engine::EnsureRectTransform(GetNode());
    m_ContentRectTrans->SetPivot({0, 1});
    NormaliseAnchors(*m_ContentRectTrans);

    // Listeners that others added to this scroll view before Init are dropped too.
    scroll->onValueChanged.RemoveAllListeners();
    scroll->onValueChanged.AddListener([this](Vec2 value) { ScrollRectListener(value); });
    m_isInited = true;
}

// Keeps the anchors on the edge the list starts from, so the content grows away from its first
// line when ShowList resizes it. Anchors that already fit are left as they are; others, such as a
// centred (0.5, 0.5), become a stretch along that edge.
void BaseLoopList::NormaliseAnchors(RectTransform& rt) const
{
    const Vec2 min = rt.AnchorMin(), max = rt.AnchorMax();
    if (m_IsVertical) {
        // Pinned to the top-left corner, or stretched along the top edge.
        const bool ok = min == Vec2{0, 1} && (max == Vec2{0, 1} || max == Vec2{1, 1});
        if (!ok) rt.SetAnchors({0, 1}, {1, 1});
    } else {
        // Pinned to the top-left corner, or stretched along the left edge.
        const bool ok = max == Vec2{0, 1} && (min == Vec2{0, 1} || min == Vec2{0, 0});
        if (!ok) rt.SetAnchors({0, 0}, {0, 1});
    }
}

void BaseLoopList::ShowList(const std::string&) {}

void BaseLoopList::ShowList(int num)
{
    if (!m_isInited) throw std::logic_error("BaseLoopList::ShowList(): Init has not run on " + Quoted(GetNode().Name()));
    if (m_Row < 1)
        throw std::invalid_argument("BaseLoopList::ShowList(): m_Row is " + std::to_string(m_Row) + " on " +
                                    Quoted(GetNode().Name()) + "; a list needs at least 1 cell per row");
    if (num < 0) throw std::invalid_argument("BaseLoopList::ShowList(): negative cell count " + std::to_string(num));

    // A line is a row in a vertical list and a column in a horizontal one, with m_Row cells in it.
    // 10 entries at 3 per line make 4 lines; with cells 100 high and spacing 10, a vertical
    // content is 440 high, or as high as the view if that is more.
    const float lines = std::ceil(static_cast<float>(num) / static_cast<float>(m_Row));
    const Vec2 viewSize = rectTrans->Size();
    Vec2 contentSize = m_ContentRectTrans->Size();
    if (m_IsVertical) contentSize.y = std::max((m_Spacing + m_CellObjectHeight) * lines, viewSize.y);
    else contentSize.x = std::max((m_Spacing + m_CellObjectWidth) * lines, viewSize.x);
    m_ContentRectTrans->SetSize(contentSize);

    // A new count scrolls back to the start, while the same count keeps the scroll position, so
    // refreshing the data does not make the list jump. This comes before the loop below because
    // the view tests read the content's position.
    if (num != m_MaxCount) {
        Vec2 start = m_ContentRectTrans->AnchoredPosition();
        (m_IsVertical ? start.y : start.x) = 0;
        m_ContentRectTrans->SetAnchoredPosition(start);
    }

    int keep = 0;
    if (m_IsInited) {
        // Entries below keep hold on to their cells and positions. Going from 10 entries to 6
        // gives keep = 6, and the cells of entries 6 to 9 go back to the pool.
        keep = std::min(num, m_MaxCount);
        for (int i = keep; i < m_MaxCount; ++i)
            SetPoolsObj(m_CellInfos[static_cast<std::size_t>(i)].obj.Get());
    }

    // A fill callback that looks at the list sees the new entries so far.
    std::vector<CellInfo> old = std::move(m_CellInfos);
    m_CellInfos.assign(static_cast<std::size_t>(num), CellInfo{});
    for (int i = 0; i < num; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (i < keep) {
            CellInfo info = old[at];
            if (OutOfView(info)) {
                // The entry may have no cell here; SetPoolsObj ignores null.
                SetPoolsObj(info.obj.Get());
                info.obj = nullptr;
            } else {
                // A cell that was freed elsewhere leaves an empty handle, and the entry then takes
                // another from the pool.
                Node* live = info.obj.Get();
                Node& cell = live ? *live : GetPoolsObj();
                cell.SetLocalPosition(info.pos);
                // The name must be set before Func runs, since Func reads the index from it.
                cell.SetName(std::to_string(i));
                cell.SetActive(true);
                info.obj = &cell;
                Func(cell);
            }
            m_CellInfos[at] = info;
        } else {
            // An entry added by this call gets its position now, even when it is out of view and
            // has no cell yet; scrolling later relies on that position.
            CellInfo info{CellPos(i), nullptr};
            if (OutOfView(info)) {
                m_CellInfos[at] = info;
                continue;
            }
            Node& cell = GetPoolsObj();
            cell.SetLocalPosition(info.pos);
            cell.SetName(std::to_string(i));
            info.obj = &cell;
            m_CellInfos[at] = info;
            Func(cell);
        }
    }
    // The next ShowList compares against this count to decide what to keep and whether to scroll
    // back.
    m_MaxCount = num;
    m_IsInited = true;
}

Vec3 BaseLoopList::CellPos(int index) const
{
    // With m_Row 3, index 7 is row 2, col 1. For cells of 100 by 50 and spacing 10 that is (110,
    // -120) in a vertical list and (220, -60) in a horizontal one, where the two swap axes. y is
    // negative because it points up and the list runs down.
    const int row = index / m_Row;
    const int col = index % m_Row;
    const float stepX = m_CellObjectWidth + m_Spacing;
    const float stepY = m_CellObjectHeight + m_Spacing;
    if (m_IsVertical) return {static_cast<float>(col) * stepX, -static_cast<float>(row) * stepY, 0};
    return {static_cast<float>(row) * stepX, -static_cast<float>(col) * stepY, 0};
}

// p is a cell's position along the scroll axis. In a vertical list with cells 100 high and a view
// 400 high, a cell at -220 is out above once the content has moved more than 320, and one at -440
// is out below until it has moved 40. A cell that just touches the edge counts as in view.
bool BaseLoopList::IsOutRange(float p) const
{
    if (!m_ContentRectTrans || !rectTrans) return false;
    const Vec2 offset = m_ContentRectTrans->AnchoredPosition();
    if (m_IsVertical) return offset.y + p > m_CellObjectHeight || offset.y + p < -rectTrans->Size().y;
    return offset.x + p < -m_CellObjectWidth || offset.x + p > rectTrans->Size().x;
}

void BaseLoopList::UpdateList()
{
    if (!m_IsInited) return;
    for (const CellInfo& info : m_CellInfos)
        if (Node* cell = info.obj.Get(); cell && !OutOfView(info)) Func(*cell);
}

void BaseLoopList::UpdateCell(int index)
{
    if (!m_IsInited) return;
    // The index is 1-based like the one the fill callback receives, so 1 means m_CellInfos[0].
    if (index < 1 || index > static_cast<int>(m_CellInfos.size()))
        throw std::out_of_range("BaseLoopList::UpdateCell(): index " + std::to_string(index) + " is outside 1.." +
                                std::to_string(m_CellInfos.size()));
    const CellInfo& info = m_CellInfos[static_cast<std::size_t>(index - 1)];
    // An entry without a cell needs nothing now: it is filled when it scrolls into view.
    if (Node* cell = info.obj.Get(); cell && !OutOfView(info)) Func(*cell);
}

// Entries are visited in index order. Scrolling forward, the cells leaving at the start are pooled
// before the entries at the end ask for one; scrolling back, the early entries ask first, so the
// pool may have to make new cells. Cells that stay in view are not filled again.
void BaseLoopList::ScrollRectListener(Vec2)
{
    for (std::size_t i = 0; i < m_CellInfos.size(); ++i) {
        // By index, and the size read again each time: a fill callback may
        // lay the list out anew.
        CellInfo& info = m_CellInfos[i];
        if (OutOfView(info)) {
            if (Node* cell = info.obj.Get()) {
                SetPoolsObj(cell);
                info.obj = nullptr;
            }
        } else if (!info.obj) {
            Node& cell = GetPoolsObj();
            cell.SetLocalPosition(info.pos);
            // Indices fit the short-string buffer: no allocation while scrolling.
            cell.SetName(std::to_string(i));
            // Stored before Func runs and not touched after it: a callback that calls ShowList
            // replaces m_CellInfos, and this reference would then dangle.
            info.obj = &cell;
            Func(cell);
        }
    }
}

Node& BaseLoopList::GetPoolsObj()
{
    if (!m_Content) throw std::logic_error("BaseLoopList::GetPoolsObj(): Init has not run on " + Quoted(GetNode().Name()));
    Node* cell = nullptr;
    if (!poolsObj.empty()) {
        // One pooled handle is tried per call; if its node is gone, a new cell is made instead of
        // searching further.
        cell = poolsObj.back().Get();
        poolsObj.pop_back();
        // Freed by someone else, or destroyed this frame (it leaves at the
        // frame's end): the object no longer exists.
        if (cell && cell->IsDestroyed()) cell = nullptr;
    }
    if (!cell) cell = &NewCell();
    // The template is pooled by Init without being moved and may lie outside the content, so the
    // parent is set on every hand-out.
    cell->SetParent(m_Content.Get(), false);
    cell->SetLocalScale(Vec3::One());
    cell->SetActive(true);
    return *cell;
}

Node& BaseLoopList::NewCell()
{
    auto& templates = GetWorld().GetService<engine::TemplateStore>();
    // The template serves both as an ordinary cell and as the source of copies, so it must exist
    // for as long as the list may need more cells.
    Node& cell = templates.InstantiateCopy(*m_CellTemplate, m_Content.Get());
    // The copy is built from the template file; give it the placement Init
    // gave the cell template.
    const auto* from = m_CellTemplate->GetComponent<RectTransform>();
    auto* to = cell.GetComponent<RectTransform>();
    if (from && to) {
        to->SetAnchors(from->AnchorMin(), from->AnchorMax());
        to->SetPivot(from->Pivot());
        to->SetSizeDelta(from->SizeDelta());
    }
    cell.SetLocalPosition(m_CellTemplate->LocalPosition());
    return cell;
}

void BaseLoopList::SetPoolsObj(Node* cell)
{
    // Callers pass the cell of an entry without checking it, and entries out of view have none.
    if (!cell) return;
    poolsObj.push_back(cell);
    cell->SetActive(false);
}

void BaseLoopList::OnClickCell(Node*) {}

void BaseLoopList::OnClickExpand(int) {}

void BaseLoopList::SetToPageIndex(int) {}

void BaseLoopList::OnBeginDrag(engine::PointerEventData&) {}

void BaseLoopList::OnEndDrag(engine::PointerEventData&)
{
    // Snapping works along x, for lists that scroll sideways. Without isAlign the interval
    // callback is not called either.
    if (!isAlign || !m_ContentRectTrans) return;
    const float step = m_CellObjectWidth + m_Spacing;
    const Vec2 position = m_ContentRectTrans->AnchoredPosition();
    // The content moves left as the list scrolls on, so the distance scrolled is -x.
    float off = -position.x;
    // With the sign of off: a list dragged past its start (off < 0) stays put.
    const float rem = std::fmod(off, step);
    // With a step of 110, x = -270 gives rem 50 and snaps back to 220; x = -280 gives rem 60 and
    // snaps on to 330. The callback below then gets 220 / 110 + 2 = 4 or 330 / 110 + 2 = 5.
    if (rem > 0) {
        off -= rem;
        // Exactly half a cell snaps back.
        if (rem > step * 0.5f) off += step;
        m_ContentRectTrans->SetAnchoredPosition({-off, position.y});
    }
    // With three cells across the view, the 1-based index of the middle one.
    if (m_CallBackIntervalFunc) m_CallBackIntervalFunc(WholePart(off / step) + 2);
}

// The cell's name is the link back to its entry: "7" calls the fill callback with 8. Renaming a
// live cell therefore breaks filling it.
void BaseLoopList::Func(Node& cell)
{
    const std::string& name = cell.Name();
    int index = 0;
    const char* first = name.data();
    const char* last = first + name.size();
    const auto [end, error] = std::from_chars(first, last, index);
    // The whole name must parse: "12a" stops before its end and is refused like an empty name or a
    // number too big for int.
    if (name.empty() || error != std::errc() || end != last)
        throw std::invalid_argument("BaseLoopList::Func(): cell name " + Quoted(name) + " is not a decimal integer");
    if (m_CallBackFunc) m_CallBackFunc(cell, index + 1);
}

// The lookup confirms that the ScrollRect found by Init is still on the node before scroll is
// used.
void BaseLoopList::OnDestroy()
{
    // The listener points at this component; the scroll view may outlive it.
    if (scroll && GetNode().GetComponent<engine::ScrollRect>() == scroll) scroll->onValueChanged.RemoveAllListeners();
}

} // namespace game
