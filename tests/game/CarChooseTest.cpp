// The car chooser over the shipped chooser screen, on tests/data/ChooserFixtures:
// a 30-row car table whose rows name three small models ("Sedan", "TRUCK",
// "Kart", so icons are looked up lower-cased) with controls 0, 0.02, 0.07,
// 0.1, 0.125, 0.25 for levels 1 to 6, and a car atlas of three icons. The
// start scene is built in code: the screen manager, the player data and the
// model stand.

#include "support/GameFixture.h"

#include "game/app/GameApp.h"
#include "game/app/ScreenTypes.h"
#include "game/data/PlayerDate.h"
#include "game/garage/CarChooseUI.h"
#include "game/garage/CarModelMgr.h"
#include "game/garage/LoopList.h"
#include "game/track/PoolMgr.h"
#include "game/ui/TipsUI.h"
#include "game/ui/UIMgr.h"
#include "game/ui/UIResource.h"

#include "engine/cloud/LocalCloudStore.h"
#include "engine/gui/Button.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/gui/UiImage.h"
#include "engine/gui/UiSystem.h"
#include "engine/platform/AdvertisingId.h"
#include "engine/scene/Node.h"
#include "engine/storage/MemoryKeyValueStore.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using engine::Node;
using engine::Vec2;
using game::CarChooseUI;
using game::UIType;

class CarChooseTest : public ::testing::Test {
protected:
    game_test::TempDir cloudDir;
    engine::World world{engine::WorldDef{DG_TEST_DATA_DIR "/ChooserFixtures", 1, nullptr}};
    game::UIMgr* uiMgr = nullptr;
    game::PlayerDate* player = nullptr;
    game::CarModelMgr* stand = nullptr;

    void SetUp() override
    {
        game::GameServices services;
        services.headless = true;
        services.store = std::make_unique<engine::MemoryKeyValueStore>();
        services.cloud = std::make_unique<engine::LocalCloudStore>(engine::LocalCloudStoreDef{cloudDir.Path()}, world.MainQueue());
        services.advertisingId = std::make_unique<engine::FixedAdvertisingId>(game_test::kDefaultAdId);
        game::InstallGameServices(world, std::move(services));

        Node& root = world.GetScene().CreateNode("StartScene");
        Node* uiNode = root.CreateChild("UIMgr");
        uiMgr = &uiNode->AddComponent<game::UIMgr>();
        game::RegisterScreenTypes(uiNode->AddComponent<game::UIResource>());
        Node* uiRoot = uiNode->CreateChild("UIRoot");
        uiRoot->AddComponent<engine::RectTransform>();
        uiRoot->AddComponent<engine::Canvas>();
        uiMgr->uiRoot = uiRoot;
        player = &root.CreateChild("PlayerDate")->AddComponent<game::PlayerDate>();
        player->SetUnlockCarLevel(1);
        stand = &root.CreateChild("stand")->AddComponent<game::CarModelMgr>();
    }

    CarChooseUI& Open()
    {
        auto* chooser = dynamic_cast<CarChooseUI*>(uiMgr->OpenUI(UIType::CarChooseUI));
        if (!chooser) throw std::logic_error("the chooser did not open");
        // The scroll view reports changes from its second step on.
        world.Step(1.0f / 60);
        return *chooser;
    }
    CarChooseUI* Chooser() const { return dynamic_cast<CarChooseUI*>(uiMgr->GetUI(UIType::CarChooseUI)); }
    game::LoopList& List() const { return *dynamic_cast<CarChooseUI&>(*uiMgr->LoadedUI(UIType::CarChooseUI)).loopList; }
    const std::string& Text3() const { return dynamic_cast<CarChooseUI&>(*uiMgr->LoadedUI(UIType::CarChooseUI)).desText->GetText(); }

    // Moves the list as a drag would and lets a frame pass.
    void ScrollTo(float x)
    {
        List().m_ContentRectTrans->SetAnchoredPosition({x, List().m_ContentRectTrans->AnchoredPosition().y});
        world.Step(1.0f / 60);
    }
    // A drag that ends with the content at x.
    void EndDragAt(float x)
    {
        ScrollTo(x);
        engine::PointerEventData data;
        List().OnEndDrag(data);
        world.Step(1.0f / 60);
    }
    void Click(const char* button)
    {
        Node* node = game::UIBase::FindTf(Chooser()->GetNode(), button);
        ASSERT_NE(node, nullptr) << button;
        node->GetComponent<engine::Button>()->onClick.Invoke();
    }

    // The live cell of this number (1-based), or null.
    Node* Cell(int c) const { return List().m_CellInfos.at(static_cast<std::size_t>(c - 1)).obj.Get(); }
    static bool Shown(Node& cell, const char* part) { return cell.Find(part)->ActiveSelf(); }
    static const engine::Sprite* Icon(Node& cell) { return cell.Find("image")->GetComponent<engine::UiImage>()->GetSprite(); }
    static std::string Label(Node& cell) { return cell.Find("card/level")->GetComponent<engine::Text>()->GetText(); }
};

TEST_F(CarChooseTest, TheListHoldsEveryLevelBetweenTwoBlankCells)
{
    Open();
    game::LoopList& list = List();
    EXPECT_EQ(list.m_MaxCount, 32) << "30 car levels and a blank cell at each end";
    ASSERT_EQ(list.m_CellInfos.size(), 32u);
    EXPECT_FLOAT_EQ(list.m_ContentRectTrans->Size().x, 32 * list.m_CellObjectWidth);
    EXPECT_FLOAT_EQ(list.rectTrans->Size().x, 3 * list.m_CellObjectWidth) << "three cells across the view";

    auto& icons = game::PoolMgr::Ins();
    struct Case {
        float scroll;
        int cell;
        const char* icon;  // null: a blank cell
        const char* label;
    };
    const Case cases[] = {
        {0, 1, nullptr, ""},
        {0, 2, "icon_sedan", "1"},
        {0, 3, "icon_truck", "2"},
        {0, 4, "icon_kart", "3"},
        {-2600, 15, "icon_truck", "14"},
        {-5800, 31, "icon_kart", "30"},
        {-5800, 32, nullptr, ""},
    };
    for (const Case& c : cases) {
        ScrollTo(c.scroll);
        Node* cell = Cell(c.cell);
        ASSERT_NE(cell, nullptr) << "cell " << c.cell << " is in view";
        EXPECT_EQ(cell->Name(), std::to_string(c.cell - 1));
        if (!c.icon) {
            EXPECT_FALSE(Shown(*cell, "image")) << c.cell;
            EXPECT_FALSE(Shown(*cell, "card")) << c.cell;
            EXPECT_FALSE(Shown(*cell, "lock")) << c.cell;
            continue;
        }
        EXPECT_TRUE(Shown(*cell, "image")) << c.cell;
        EXPECT_TRUE(Shown(*cell, "card")) << c.cell;
        ASSERT_NE(icons.GetCarImgSprite(c.icon), nullptr);
        EXPECT_EQ(Icon(*cell), icons.GetCarImgSprite(c.icon)) << c.cell;
        EXPECT_EQ(Label(*cell), c.label) << c.cell;
    }
}

TEST_F(CarChooseTest, LocksMarkExactlyTheLevelsAboveTheBestOne)
{
    Open();
    // The best level only rises, so the cases go up.
    for (int best : {1, 5, 29, 30}) {
        player->SetUnlockCarLevel(best);
        uiMgr->CloseUI(UIType::CarChooseUI);
        Open();
        std::set<int> seen;
        for (float x = 0; x >= -5800; x -= 200) {
            ScrollTo(x);
            for (int c = 1; c <= 32; ++c) {
                Node* cell = Cell(c);
                if (!cell) continue;
                const bool blank = c == 1 || c == 32;
                EXPECT_EQ(Shown(*cell, "lock"), !blank && c - 1 > best) << "cell " << c << ", best level " << best;
                if (!blank) seen.insert(c - 1);
            }
        }
        EXPECT_EQ(seen.size(), 30u);
    }
}

TEST_F(CarChooseTest, ShowingTheChooserAgainRefreshesTheLocksInView)
{
    player->SetUnlockCarLevel(5);
    player->SetCarModelId("5");
    Open();
    ScrollTo(-800);  // cells 5 to 8 in view: levels 4 to 7
    for (int c = 5; c <= 8; ++c) ASSERT_NE(Cell(c), nullptr) << c;
    EXPECT_TRUE(Shown(*Cell(7), "lock"));
    uiMgr->CloseUI(UIType::CarChooseUI);

    // A merge reached level 6 while the chooser was closed.
    player->SetUnlockCarLevel(6);
    uiMgr->OpenUI(UIType::CarChooseUI);
    EXPECT_FLOAT_EQ(List().m_ContentRectTrans->AnchoredPosition().x, -800) << "on the race car again";
    EXPECT_FALSE(Shown(*Cell(6), "lock"));
    EXPECT_FALSE(Shown(*Cell(7), "lock"));
    EXPECT_TRUE(Shown(*Cell(8), "lock"));
}

// The chooser opens on the car the player races with, wherever it was
// left: that car in the middle, its control text, its level confirmed.
TEST_F(CarChooseTest, TheChooserOpensOnTheRaceCar)
{
    player->SetUnlockCarLevel(30);
    struct Case {
        const char* car;
        float x;
        const char* text;
    } cases[] = {{"6", -1000, "Control+25%"}, {"1", 0, "Control+0%"}, {"30", -5800, "Control+58%"}, {"2", -200, "Control+2%"}};
    for (const Case& c : cases) {
        player->SetCarModelId(c.car);
        CarChooseUI& chooser = Open();
        EXPECT_EQ(chooser.id, std::stoi(c.car)) << c.car;
        EXPECT_EQ(Text3(), c.text) << c.car;
        EXPECT_FLOAT_EQ(List().m_ContentRectTrans->AnchoredPosition().x, c.x) << c.car;
        const int middle = std::stoi(c.car) + 1;
        ASSERT_NE(Cell(middle), nullptr) << c.car;
        EXPECT_EQ(Label(*Cell(middle)), c.car);
        // Left elsewhere by a drag, closed without choosing.
        EndDragAt(-2400);
        uiMgr->CloseUI(UIType::CarChooseUI);
    }
    // Confirming right away keeps the race car.
    player->SetCarModelId("6");
    Open();
    Click("confimBtn");
    EXPECT_EQ(player->CarModelId(), "6");
}

TEST(CarChooseText, ControlBonusInPercentAsAPlainNumber)
{
    struct Case {
        double control;
        const char* text;
    };
    const Case cases[] = {
        {0.25, "Control+25%"},
        {0, "Control+0%"},
        {0.02, "Control+2%"},       // 2.0000000000000004
        {0.07, "Control+7%"},       // 7.000000000000001
        {0.125, "Control+12.5%"},
        {0.333, "Control+33.3%"},
        {1.0 / 3, "Control+33.3333333333333%"},
        {1.5, "Control+150%"},
        {0.0001, "Control+0.01%"},
        {1e18, "Control+100000000000000000000%"},
        {-0.05, "Control+-5%"},
    };
    for (const Case& c : cases) EXPECT_EQ(CarChooseUI::ControlText(c.control), c.text) << c.control;
}

TEST_F(CarChooseTest, TheSnapCentresALevelClampedToTheTable)
{
    CarChooseUI& chooser = Open();
    EXPECT_EQ(chooser.id, 1);
    EXPECT_EQ(Text3(), "Control+0%") << "level 1 stands in the middle at first";

    struct Drag {
        float x;
        int id;
        const char* text;
    };
    const Drag drags[] = {
        {-290, 2, "Control+2%"},     // back to -200: cell 3
        {-310, 3, "Control+7%"},     // on to -400: cell 4
        {-1100, 6, "Control+25%"},   // exactly half a cell: back to -1000, cell 7
        {-5800, 30, "Control+58%"},  // the last level in the middle: cell 31
        {0, 1, "Control+0%"},
    };
    for (const Drag& d : drags) {
        EndDragAt(d.x);
        EXPECT_EQ(chooser.id, d.id) << d.x;
        EXPECT_EQ(Text3(), d.text) << d.x;
    }

    // Reports outside the real levels, as a list dragged past its ends gives.
    struct Report {
        int cell;
        int id;
    };
    const Report reports[] = {{1, 1}, {2, 1}, {3, 2}, {30, 29}, {31, 30}, {32, 30}, {40, 30}, {-3, 1}};
    for (const Report& r : reports) {
        List().intervalCB(r.cell);
        EXPECT_EQ(chooser.id, r.id) << "cell " << r.cell;
    }

    // A closed chooser takes no report.
    List().intervalCB(7);
    uiMgr->CloseUI(UIType::CarChooseUI);
    List().intervalCB(12);
    EXPECT_EQ(chooser.id, 6);
}

TEST_F(CarChooseTest, AFingerDragSnapsTheListAndCentresItsCar)
{
    Open();
    engine::UiSystem& ui = world.GetService<engine::UiSystem>();
    Vec2 corners[4];
    ASSERT_TRUE(List().rectTrans->GetScreenCorners(corners));
    const float cellPixels = (corners[2].x - corners[0].x) / 3;
    const Vec2 from{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
    // Two and a bit cells to the left.
    const float distance = cellPixels * 2.3f;
    ui.PointerDown(from);
    for (int i = 1; i <= 6; ++i) {
        ui.PointerMove({from.x - distance * i / 6, from.y});
        world.Step(1.0f / 60);
    }
    ui.PointerUp({from.x - distance, from.y});
    world.Step(1.0f / 60);

    EXPECT_FLOAT_EQ(List().m_ContentRectTrans->AnchoredPosition().x, -2 * List().m_CellObjectWidth);
    EXPECT_EQ(Chooser()->id, 3);
    EXPECT_EQ(Text3(), "Control+7%");
}

TEST_F(CarChooseTest, ConfirmingAReachedLevelMakesItTheRaceCar)
{
    player->SetUnlockCarLevel(5);
    // Confirming without scrolling takes the centred car: level 1 at first.
    Open();
    Click("confimBtn");
    EXPECT_EQ(player->CarModelId(), "1");
    ASSERT_NE(stand->car, nullptr);
    EXPECT_EQ(stand->car->Name(), "Sedan");
    EXPECT_EQ(Chooser(), nullptr) << "the chooser closes";

    // Level 5, the best level: its model replaces the old one.
    Open();
    EndDragAt(-800);
    Node* before = stand->car.Get();
    Click("confimBtn");
    EXPECT_EQ(player->CarModelId(), "5");
    EXPECT_EQ(stand->car->Name(), "TRUCK");
    EXPECT_TRUE(before->IsDestroyed());
    EXPECT_EQ(Chooser(), nullptr);

    // The chooser keeps its car between openings.
    CarChooseUI& again = Open();
    EXPECT_EQ(again.id, 5);
    EXPECT_EQ(Text3(), "Control+12.5%");
    EXPECT_FLOAT_EQ(List().m_ContentRectTrans->AnchoredPosition().x, -800);
}

TEST_F(CarChooseTest, ALevelNotReachedOnlyGivesTheTip)
{
    player->SetUnlockCarLevel(5);
    stand->SetCarModel("2");
    Node* shown = stand->car.Get();
    Open();
    EndDragAt(-1000);  // level 6
    Click("confimBtn");

    EXPECT_NE(Chooser(), nullptr) << "the chooser stays open";
    auto* tips = dynamic_cast<game::TipsUI*>(uiMgr->GetUI(UIType::TipsUI));
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->myText->GetText(), "Not unlocked yet");
    EXPECT_EQ(player->CarModelId(), "2");
    EXPECT_EQ(stand->car, shown);
    EXPECT_FALSE(shown->IsDestroyed());
}

} // namespace
