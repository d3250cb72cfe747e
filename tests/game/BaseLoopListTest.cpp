// The recycling list on two small screens (tests/data/LoopListFixtures):
// VerticalList, a 230 x 200 view over a 2-per-row grid of 100 x 50 cells
// with spacing 10 whose template is the content's first child, and
// HorizontalList, a 600 x 200 view over a row of 200-wide cells whose
// template is set on the list and lives outside the content.

#include "game/app/ComponentTypes.h"
#include "game/ui/BaseLoopList.h"

#include "engine/gui/RectTransform.h"
#include "engine/gui/ScrollRect.h"
#include "engine/gui/UiSystem.h"
#include "engine/scene/Node.h"
#include "engine/world/TemplateStore.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using engine::Node;
using engine::RectTransform;
using engine::ScrollRect;
using engine::Vec2;
using engine::Vec3;
using game::BaseLoopList;

struct Fill {
    Node* cell;
    int index;
};

class BaseLoopListTest : public ::testing::Test {
protected:
    engine::World world{engine::WorldDef{DG_TEST_DATA_DIR "/LoopListFixtures", 0, nullptr}};
    engine::UiSystem& ui = engine::UiSystem::Install(world);
    engine::TemplateStore& templates = world.SetService(std::make_unique<engine::TemplateStore>(world));

    BaseLoopList* list = nullptr;
    ScrollRect* scroll = nullptr;
    Node* view = nullptr;
    std::vector<Fill> fills;
    std::vector<int> intervals;

    void SetUp() override { game::RegisterComponentTypes(templates.Registry()); }

    // Builds the screen without initialising the list, so a test may change
    // its settings first.
    void Build(const char* screen)
    {
        Node& root = templates.Instantiate(std::string("Prefab/UI/") + screen);
        view = root.Find("Scroll View");
        ASSERT_NE(view, nullptr);
        list = view->GetComponent<BaseLoopList>();
        scroll = view->GetComponent<ScrollRect>();
        ASSERT_NE(list, nullptr);
        ASSERT_NE(scroll, nullptr);
        ui.Layout();
        // The scroll view reports changes from its second step on.
        scroll->Step(1.0f / 60);
    }
    void Open(const char* screen)
    {
        Build(screen);
        list->Init([this](Node& cell, int index) { fills.push_back({&cell, index}); },
                   [this](int index) { intervals.push_back(index); });
    }

    Node& Content() const { return *list->m_Content; }
    Vec2 ContentPos() const { return list->m_ContentRectTrans->AnchoredPosition(); }
    // Moves the content as a drag would and lets the scroll view report it.
    void ScrollTo(Vec2 position)
    {
        list->m_ContentRectTrans->SetAnchoredPosition(position);
        scroll->Step(1.0f / 60);
    }
    std::vector<int> LiveIndices() const
    {
        std::vector<int> out;
        for (std::size_t i = 0; i < list->m_CellInfos.size(); ++i)
            if (list->m_CellInfos[i].obj) out.push_back(static_cast<int>(i));
        return out;
    }
    std::vector<int> FilledIndices() const
    {
        std::vector<int> out;
        for (const Fill& f : fills) out.push_back(f.index);
        return out;
    }
    std::size_t ContentChildren() const { return Content().ChildCount(); }
};

TEST_F(BaseLoopListTest, VerticalGridPlacesCellsRowByRowAndSizesTheContent)
{
    Open("VerticalList");
    Node* cellTemplate = Content().Find("cell");
    ASSERT_NE(cellTemplate, nullptr);
    EXPECT_FALSE(cellTemplate->ActiveSelf()) << "the template waits in the pool";
    EXPECT_FLOAT_EQ(list->m_CellObjectWidth, 100);
    EXPECT_FLOAT_EQ(list->m_CellObjectHeight, 50);

    list->ShowList(7);

    const Vec3 expected[] = {{0, 0, 0}, {110, 0, 0}, {0, -60, 0}, {110, -60, 0}, {0, -120, 0}, {110, -120, 0}, {0, -180, 0}};
    ASSERT_EQ(list->m_CellInfos.size(), 7u);
    std::set<Node*> objects;
    for (int i = 0; i < 7; ++i) {
        const auto& info = list->m_CellInfos[static_cast<std::size_t>(i)];
        EXPECT_EQ(info.pos, expected[i]) << "cell " << i;
        ASSERT_NE(info.obj, nullptr) << "cell " << i << " is in a 200-high view";
        EXPECT_EQ(info.obj->Name(), std::to_string(i));
        EXPECT_EQ(info.obj->LocalPosition(), expected[i]);
        EXPECT_TRUE(info.obj->ActiveInHierarchy());
        EXPECT_EQ(info.obj->Parent(), &Content());
        objects.insert(info.obj.Get());
    }
    EXPECT_EQ(objects.size(), 7u);
    EXPECT_EQ(list->m_CellInfos[0].obj, cellTemplate) << "the template is the first cell handed out";
    EXPECT_EQ(FilledIndices(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    for (const Fill& f : fills) EXPECT_EQ(f.cell->Name(), std::to_string(f.index - 1));
    EXPECT_FLOAT_EQ(list->m_ContentRectTrans->Size().y, 240);
    EXPECT_EQ(list->m_MaxCount, 7);
    EXPECT_TRUE(list->m_IsInited);

    // Copies are built from the cell's template and take the placement Init
    // gave the template: top-left pivot and anchors, 100 x 50.
    RectTransform* copy = list->m_CellInfos[6].obj->GetComponent<RectTransform>();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Pivot(), (Vec2{0, 1}));
    EXPECT_EQ(copy->AnchorMin(), (Vec2{0, 1}));
    EXPECT_EQ(copy->AnchorMax(), (Vec2{0, 1}));
    EXPECT_EQ(copy->Size(), (Vec2{100, 50}));
    EXPECT_NE(list->m_CellInfos[6].obj->Find("lock"), nullptr);
}

TEST_F(BaseLoopListTest, ContentIsNeverShorterThanTheView)
{
    Build("VerticalList");
    view->GetComponent<RectTransform>()->SetSizeDelta({230, 300});
    list->Init({}, {});
    list->ShowList(7);
    EXPECT_FLOAT_EQ(list->m_ContentRectTrans->Size().y, 300);

    // One row below the 300-high view is out of view at the start.
    list->ShowList(12);
    EXPECT_FLOAT_EQ(list->m_ContentRectTrans->Size().y, 360);
    EXPECT_EQ(LiveIndices(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}))
        << "row 5 starts at -300, the view's bottom edge, and counts as in view";
    list->ShowList(14);
    EXPECT_EQ(LiveIndices().size(), 12u);
    EXPECT_EQ(list->m_CellInfos[12].obj, nullptr);
}

TEST_F(BaseLoopListTest, VerticalCellsTouchingAnEdgeStayInView)
{
    // Rows of 20 cells at y 0, -60, ..., -540 in a 200-high view; a row is
    // out once it is wholly above (y + scroll > 50) or below (< -200).
    struct Case {
        float scrollY;
        int firstLive, lastLive;
    };
    const Case cases[] = {
        {0, 0, 7},     // row 3 at -180; row 4 at -240 is below
        {40, 0, 9},    // row 4 at -200 touches the bottom edge
        {50, 0, 9},    // row 0 touches the top edge
        {51, 2, 9},
        {110, 2, 11},  // row 1 touches the top edge, row 5 the bottom
        {0, 0, 7},
    };
    Open("VerticalList");
    list->ShowList(20);
    for (const Case& c : cases) {
        ScrollTo({0, c.scrollY});
        std::vector<int> want;
        for (int i = c.firstLive; i <= c.lastLive; ++i) want.push_back(i);
        EXPECT_EQ(LiveIndices(), want) << "scrolled " << c.scrollY;
    }
}

TEST_F(BaseLoopListTest, HorizontalListKeepsOnlyTheCellsInView)
{
    Open("HorizontalList");
    EXPECT_FLOAT_EQ(list->m_CellObjectWidth, 200);
    list->ShowList(32);

    EXPECT_EQ(LiveIndices(), (std::vector<int>{0, 1, 2, 3})) << "cell 3 starts exactly at the right edge";
    EXPECT_EQ(list->m_CellInfos[3].pos, (Vec3{600, 0, 0}));
    EXPECT_EQ(list->m_CellInfos[4].pos, (Vec3{800, 0, 0}));
    EXPECT_EQ(list->m_CellInfos[31].pos, (Vec3{6200, 0, 0}));
    EXPECT_EQ(FilledIndices(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FLOAT_EQ(list->m_ContentRectTrans->Size().x, 6400);
    EXPECT_FLOAT_EQ(list->m_ContentRectTrans->Size().y, 200) << "the other side keeps its size";
    // The template set on the list moved under the content as cell 0.
    EXPECT_EQ(list->m_CellInfos[0].obj, list->m_CellTemplate);
    EXPECT_EQ(view->Find("cellTemplate"), nullptr);
    EXPECT_EQ(ContentChildren(), 4u);
}

TEST_F(BaseLoopListTest, MultiColumnHorizontalListFillsColumnsTopToBottom)
{
    Build("HorizontalList");
    list->m_Row = 3;
    list->m_Spacing = 5;
    list->m_CellTemplate->GetComponent<RectTransform>()->SetSizeDelta({200, -150});  // 200 x 50
    list->Init({}, {});
    list->ShowList(7);
    const Vec3 expected[] = {{0, 0, 0}, {0, -55, 0}, {0, -110, 0}, {205, 0, 0}, {205, -55, 0}, {205, -110, 0}, {410, 0, 0}};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(list->m_CellInfos[static_cast<std::size_t>(i)].pos, expected[i]) << i;
    EXPECT_FLOAT_EQ(list->m_ContentRectTrans->Size().x, 615);
}

TEST_F(BaseLoopListTest, ScrollingRecyclesCellsThroughThePool)
{
    Open("HorizontalList");
    list->ShowList(32);
    Node* first = list->m_CellInfos[0].obj.Get();
    fills.clear();

    // Both edges touch a cell: five in view, the fifth a new copy.
    ScrollTo({-200, 0});
    EXPECT_EQ(LiveIndices(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(FilledIndices(), (std::vector<int>{5}));
    EXPECT_EQ(ContentChildren(), 5u);

    // Cell 0 leaves: its object goes to the pool.
    fills.clear();
    ScrollTo({-250, 0});
    EXPECT_EQ(LiveIndices(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(fills.empty());
    EXPECT_FALSE(first->ActiveSelf());
    EXPECT_EQ(list->poolsObj, (std::vector<engine::NodeHandle>{first}));
    // Whatever shrank it while it waited, it comes back at full size.
    first->SetLocalScale({0.5f, 0.5f, 1});

    // And comes back: filled again, with the pooled object.
    ScrollTo({0, 0});
    EXPECT_EQ(LiveIndices(), (std::vector<int>{0, 1, 2, 3}));
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].index, 1);
    EXPECT_EQ(fills[0].cell, first);
    EXPECT_TRUE(first->ActiveInHierarchy());
    EXPECT_EQ(first->Name(), "0");
    EXPECT_EQ(first->LocalPosition(), (Vec3{0, 0, 0}));
    EXPECT_EQ(first->LocalScale(), Vec3::One());

    // A long jump reuses what leaves for what comes: no object is made.
    fills.clear();
    ScrollTo({-1000, 0});
    EXPECT_EQ(LiveIndices(), (std::vector<int>{4, 5, 6, 7, 8}));
    EXPECT_EQ(FilledIndices(), (std::vector<int>{5, 6, 7, 8, 9}));
    EXPECT_EQ(ContentChildren(), 5u);
    for (int i = 4; i <= 8; ++i) {
        Node* cell = list->m_CellInfos[static_cast<std::size_t>(i)].obj.Get();
        ASSERT_NE(cell, nullptr) << i;
        EXPECT_EQ(cell->Name(), std::to_string(i));
        EXPECT_EQ(cell->LocalPosition(), (Vec3{200.0f * i, 0, 0}));
        EXPECT_FLOAT_EQ(cell->LocalScale().x, 1);
    }

    // A move that keeps the same cells in view fills nothing.
    ScrollTo({-1100, 0});
    fills.clear();
    ScrollTo({-1150, 0});
    EXPECT_EQ(LiveIndices(), (std::vector<int>{5, 6, 7, 8}));
    EXPECT_TRUE(fills.empty());
}

TEST_F(BaseLoopListTest, APooledCellDestroyedThisFrameIsNotHandedOut)
{
    Open("HorizontalList");
    list->ShowList(32);
    // Cell 1's object ends up alone in the pool.
    for (float x : {-200.0f, -250.0f, -400.0f, -450.0f}) ScrollTo({x, 0});
    ASSERT_EQ(list->poolsObj.size(), 1u);
    Node* doomed = list->poolsObj.back().Get();
    EXPECT_EQ(doomed->Name(), "1");
    world.GetScene().Destroy(*doomed);

    fills.clear();
    ScrollTo({-250, 0});  // cell 1 comes back
    Node* back = list->m_CellInfos[1].obj.Get();
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back, doomed);
    EXPECT_FALSE(back->IsDestroyed());
    EXPECT_EQ(FilledIndices(), (std::vector<int>{2}));
    world.GetScene().EndFrame();
    EXPECT_EQ(back->Parent(), &Content());
}

TEST_F(BaseLoopListTest, CellsFreedBehindItsBackReadAsNoObjectAndAreMadeAgain)
{
    Open("HorizontalList");
    list->ShowList(32);
    // Cell 1's object ends up alone in the pool; cells 2 to 5 are live.
    for (float x : {-200.0f, -250.0f, -400.0f, -450.0f}) ScrollTo({x, 0});
    ASSERT_EQ(list->poolsObj.size(), 1u);
    const engine::NodeHandle pooled = list->poolsObj.back();
    const engine::NodeHandle live = list->m_CellInfos[3].obj;
    ASSERT_TRUE(pooled);
    ASSERT_TRUE(live);
    world.GetScene().Destroy(*pooled);
    world.GetScene().Destroy(*live);
    world.GetScene().EndFrame();
    EXPECT_FALSE(list->poolsObj.back()) << "the pool holds a handle, not a dangling pointer";
    EXPECT_FALSE(list->m_CellInfos[3].obj);

    // Refilling skips what is gone; scrolling back makes new objects.
    fills.clear();
    list->UpdateList();
    EXPECT_EQ(FilledIndices(), (std::vector<int>{3, 5, 6}));
    ScrollTo({-250, 0});
    for (int i = 1; i <= 4; ++i) {
        const engine::NodeHandle& cell = list->m_CellInfos[static_cast<std::size_t>(i)].obj;
        ASSERT_TRUE(cell) << "cell " << i;
        EXPECT_TRUE(cell->ActiveInHierarchy());
        EXPECT_EQ(cell->Name(), std::to_string(i));
    }
}

TEST_F(BaseLoopListTest, ShowingAgainKeepsOrResetsTheScrollPosition)
{
    Open("HorizontalList");
    list->ShowList(32);
    ScrollTo({-1000, 0});

    // Same count: the position stays, the visible cells are filled again
    // (and shown, even one that something hid).
    Node* hidden = list->m_CellInfos[6].obj.Get();
    hidden->SetActive(false);
    fills.clear();
    list->ShowList(32);
    EXPECT_FLOAT_EQ(ContentPos().x, -1000);
    EXPECT_EQ(LiveIndices(), (std::vector<int>{4, 5, 6, 7, 8}));
    EXPECT_EQ(FilledIndices(), (std::vector<int>{5, 6, 7, 8, 9}));
    EXPECT_EQ(list->m_CellInfos[6].obj, hidden);
    EXPECT_TRUE(hidden->ActiveSelf());

    // Another count: back to the start.
    fills.clear();
    list->ShowList(20);
    EXPECT_FLOAT_EQ(ContentPos().x, 0);
    EXPECT_FLOAT_EQ(list->m_ContentRectTrans->Size().x, 4000);
    EXPECT_EQ(LiveIndices(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(FilledIndices(), (std::vector<int>{1, 2, 3, 4}));

    // Fewer cells than before: the cells that are gone give their objects
    // back; every object is either live or in the pool.
    list->ShowList(2);
    EXPECT_EQ(LiveIndices(), (std::vector<int>{0, 1}));
    EXPECT_EQ(list->poolsObj.size(), ContentChildren() - 2);
    for (const engine::NodeHandle& pooled : list->poolsObj) EXPECT_FALSE(pooled->ActiveSelf());
    EXPECT_FLOAT_EQ(list->m_ContentRectTrans->Size().x, 600) << "never narrower than the view";
}

TEST_F(BaseLoopListTest, EndOfDragSnapsToWholeCells)
{
    struct Case {
        float contentX;
        float snappedX;
        int middle;
    };
    const Case cases[] = {
        {-290, -200, 3},  // 90 past a cell: back
        {-310, -400, 4},  // 110 past: on to the next
        {-300, -200, 3},  // exactly half: back
        {50, 50, 2},      // pulled past the start: left alone
        {0, 0, 2},
        {-6000, -6000, 32},
    };
    Open("HorizontalList");
    list->ShowList(32);
    engine::PointerEventData data;
    for (const Case& c : cases) {
        intervals.clear();
        list->m_ContentRectTrans->SetAnchoredPosition({c.contentX, 0});
        list->OnEndDrag(data);
        EXPECT_FLOAT_EQ(ContentPos().x, c.snappedX) << "from " << c.contentX;
        EXPECT_EQ(intervals, (std::vector<int>{c.middle})) << "from " << c.contentX;
    }

    list->isAlign = false;
    intervals.clear();
    list->m_ContentRectTrans->SetAnchoredPosition({-290, 0});
    list->OnEndDrag(data);
    EXPECT_FLOAT_EQ(ContentPos().x, -290);
    EXPECT_TRUE(intervals.empty());
}

TEST_F(BaseLoopListTest, AFingerDragOnTheScrollViewSnapsAndReportsTheMiddleCell)
{
    Open("HorizontalList");
    list->ShowList(32);
    scroll->Step(1.0f / 60);
    // The view sits in the middle of the 640 x 1136 design screen.
    const Vec2 from{320, 568};
    ui.PointerDown(from);
    for (int i = 1; i <= 4; ++i) ui.PointerMove({from.x - 290.0f * i / 4, from.y});
    ui.PointerUp({from.x - 290, from.y});
    EXPECT_FLOAT_EQ(ContentPos().x, -200);
    EXPECT_EQ(intervals, (std::vector<int>{3}));

    scroll->Step(1.0f / 60);
    EXPECT_EQ(LiveIndices(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(BaseLoopListTest, RefreshingFillsOnlyLiveCellsInView)
{
    Open("HorizontalList");
    // Nothing to refresh before the first ShowList, whatever the index.
    list->UpdateList();
    list->UpdateCell(5);
    list->UpdateCell(0);
    EXPECT_TRUE(fills.empty());

    list->ShowList(32);
    fills.clear();
    list->UpdateList();
    EXPECT_EQ(FilledIndices(), (std::vector<int>{1, 2, 3, 4}));
    fills.clear();
    list->UpdateCell(2);
    list->UpdateCell(10);  // out of view: nothing
    EXPECT_EQ(FilledIndices(), (std::vector<int>{2}));

    for (int bad : {0, -1, 33}) EXPECT_THROW(list->UpdateCell(bad), std::out_of_range) << bad;
    list->UpdateCell(32);
}

TEST_F(BaseLoopListTest, BrokenSettingsAndCellNamesFail)
{
    Open("VerticalList");
    list->m_Row = 0;
    EXPECT_THROW(list->ShowList(7), std::invalid_argument);
    EXPECT_FALSE(list->m_IsInited);
    EXPECT_EQ(list->m_MaxCount, -1);

    list->m_Row = 2;
    list->ShowList(7);
    list->m_CellInfos[3].obj->SetName("abc");
    try {
        list->UpdateList();
        FAIL() << "a cell named abc was filled";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("\"abc\""), std::string::npos) << e.what();
    }
    for (const char* name : {"", "3x", "1.5", "99999999999"}) {
        list->m_CellInfos[3].obj->SetName(name);
        EXPECT_THROW(list->UpdateCell(4), std::invalid_argument) << '"' << name << '"';
    }
}

TEST_F(BaseLoopListTest, InitNeedsAScrollViewWithContentAndACopyableCell)
{
    // A list made in code on a node without a scroll view.
    Node& bare = world.GetScene().CreateNode("bare");
    auto& lonely = bare.AddComponent<BaseLoopList>();
    EXPECT_THROW(lonely.Init({}, {}), std::logic_error);
    EXPECT_THROW(lonely.ShowList(3), std::logic_error);

    // A cell template made in code cannot be copied.
    Build("HorizontalList");
    Node* handMade = view->CreateChild("handMade");
    handMade->AddComponent<RectTransform>();
    list->m_CellTemplate = handMade;
    EXPECT_THROW(list->Init({}, {}), std::logic_error);
    EXPECT_FALSE(list->m_isInited);
    EXPECT_TRUE(handMade->ActiveSelf()) << "nothing changes when Init fails";
}

TEST_F(BaseLoopListTest, InitRunsOnceAndOwnsTheValueChangedEvent)
{
    Build("HorizontalList");
    int strangerCalls = 0;
    scroll->onValueChanged.AddListener([&strangerCalls](Vec2) { ++strangerCalls; });
    list->Init({}, {});
    EXPECT_EQ(scroll->onValueChanged.ListenerCount(), 1u);

    // A later Init only replaces the callbacks.
    const std::size_t pooled = list->poolsObj.size();
    list->Init([this](Node& cell, int index) { fills.push_back({&cell, index}); }, {});
    EXPECT_EQ(list->poolsObj.size(), pooled);
    list->ShowList(32);
    ScrollTo({-1000, 0});
    EXPECT_EQ(strangerCalls, 0);
    EXPECT_FALSE(fills.empty());

    // A list removed from a scroll view that stays takes its listener along.
    list->Destroy();
    world.GetScene().EndFrame();
    EXPECT_EQ(scroll->onValueChanged.ListenerCount(), 0u);
    scroll->content->SetAnchoredPosition({-500, 0});
    scroll->Step(1.0f / 60);
}

TEST_F(BaseLoopListTest, InitNormalisesAnchorsForTheScrollAxis)
{
    struct Case {
        bool vertical;
        Vec2 min, max;
        Vec2 wantMin, wantMax;
    };
    const Case cases[] = {
        {true, {0, 1}, {0, 1}, {0, 1}, {0, 1}},
        {true, {0, 1}, {1, 1}, {0, 1}, {1, 1}},
        {true, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {1, 1}},
        {true, {0, 0}, {0, 1}, {0, 1}, {1, 1}},
        {false, {0, 1}, {0, 1}, {0, 1}, {0, 1}},
        {false, {0, 0}, {0, 1}, {0, 0}, {0, 1}},
        {false, {0, 1}, {1, 1}, {0, 0}, {0, 1}},
        {false, {0, 0}, {1, 1}, {0, 0}, {0, 1}},
    };
    for (const Case& c : cases) {
        for (bool onCell : {true, false}) {
            Build("HorizontalList");
            list->m_IsVertical = c.vertical;
            RectTransform& rt = onCell ? *list->m_CellTemplate->GetComponent<RectTransform>()
                                       : *scroll->content;
            rt.SetAnchors(c.min, c.max);
            rt.SetAnchoredPosition({30, -20});
            list->Init({}, {});
            EXPECT_EQ(rt.AnchorMin(), c.wantMin) << (onCell ? "cell " : "content ") << c.vertical;
            EXPECT_EQ(rt.AnchorMax(), c.wantMax) << (onCell ? "cell " : "content ") << c.vertical;
            EXPECT_EQ(rt.Pivot(), (Vec2{0, 1}));
            if (onCell) {
                EXPECT_EQ(rt.AnchoredPosition(), (Vec2{0, 0}));
            }
        }
    }
}

} // namespace
