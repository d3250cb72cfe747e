// The race controller: setting a race up from the garage, the cache of
// loaded cars with their effects and shadow, the start at "Go!", the
// resume after a revive, and the teardown back to the garage.

#include "game/RaceWorld.h"

#include "game/ads/GoogleMobileAdsMgr.h"
#include "game/app/GameMgr.h"
#include "game/data/CfgMgr.h"
#include "game/data/PlayerDate.h"
#include "game/driving/Autopilot.h"
#include "game/driving/CameraController.h"
#include "game/driving/Player.h"
#include "game/garage/CarModelMgr.h"
#include "game/race_ui/GameUI.h"
#include "game/track/RoadMgr2.h"
#include "game/track/StageRows.h"
#include "game/ui/UIMgr.h"

#include "engine/adnet/ScriptedAdNetwork.h"
#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/world/TemplateError.h"

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

using engine::Node;
using engine::Vec3;
using game::CarState;
using game::UIType;
using race_test::RaceWorld;
using race_test::RaceWorldDef;

namespace {

constexpr const char* kCaster = "CharacterShadowCaster(Clone)";

void ExpectNear(Vec3 actual, Vec3 expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-3f) << what;
}

void Walk(Node& node, const std::function<void(Node&)>& visit)
{
    visit(node);
    for (std::size_t i = 0; i < node.ChildCount(); ++i) Walk(*node.Child(i), visit);
}

std::vector<Node*> Named(engine::Scene& scene, const std::string& name, bool activeOnly)
{
    std::vector<Node*> out;
    for (std::size_t i = 0; i < scene.RootCount(); ++i)
        Walk(*scene.Root(i), [&](Node& n) {
            if (n.Name() == name && (!activeOnly || n.ActiveInHierarchy())) out.push_back(&n);
        });
    return out;
}

int ChildrenNamed(const Node& node, const std::string& name)
{
    int count = 0;
    for (std::size_t i = 0; i < node.ChildCount(); ++i) count += node.Child(i)->Name() == name;
    return count;
}

} // namespace

TEST(RaceFlow, StartGameSetsUpTheCarTheCameraAndTheHudAndLeavesTheGarage)
{
    RaceWorld race;
    race.uiMgr.OpenUI(UIType::MainUI);
    race.uiMgr.OpenUI(UIType::LoadingUI);
    race.gameMgr.isRevive = true; // left over from an earlier race
    race.StartRace();

    EXPECT_TRUE(race.roads.ActiveSelf());
    EXPECT_TRUE(race.playerCam.ActiveSelf());
    ASSERT_EQ(race.gameMgr.carList.size(), 1u);
    Node* car = race.gameMgr.carList.at("1").Get();
    ASSERT_EQ(race.gameMgr.carPlayer, car);
    EXPECT_EQ(car->Name(), "TestCarA");
    EXPECT_EQ(car->Parent(), &race.roads);
    ExpectNear(car->Position(), {-4.93f, 0, -3.61f}, "start position");
    ExpectNear(car->Forward(), {0, 0, -1}, "start heading");
    ExpectNear(car->LocalScale(), {0.6f, 0.6f, 0.6f}, "race scale");

    // Effects under the anchors (children 3 and 4), named as the car looks them up.
    for (std::size_t anchorIndex : {2u, 3u}) {
        Node& anchor = *car->Child(anchorIndex);
        ASSERT_EQ(ChildrenNamed(anchor, "danqi"), 1) << anchor.Name();
        ASSERT_EQ(ChildrenNamed(anchor, "tail"), 1) << anchor.Name();
        Node& danqi = *anchor.Find("danqi");
        Node& tail = *anchor.Find("tail");
        const engine::Quat a = anchor.LocalRotation(), d = danqi.LocalRotation();
        EXPECT_NEAR(std::abs(a.x * d.x + a.y * d.y + a.z * d.z + a.w * d.w), 1.0f, 1e-5f) << "flames turn like their anchor";
        ExpectNear(tail.LocalPosition(), {0, -0.1f, 0.3f}, "trail keeps its template placement");
        ExpectNear(tail.LocalEulerAngles(), {0, 0, 15}, "trail keeps its template rotation");
    }

    // Render layer 9 on every active node of the car; an inactive one keeps
    // its own, and so does the shadow caster, which comes after.
    Walk(*car, [&](Node& n) {
        if (n.ActiveInHierarchy() && n.Name() != kCaster) {
            EXPECT_EQ(n.Layer(), 9) << n.Name();
        }
    });
    EXPECT_EQ(car->Find("wheels/spare")->Layer(), 3);

    const auto casters = Named(race.world.GetScene(), kCaster, true);
    ASSERT_EQ(casters.size(), 1u);
    EXPECT_EQ(casters[0]->Parent(), car);
    ExpectNear(casters[0]->LocalPosition(), {0, 0, 0}, "caster at the car's origin");
    ExpectNear(casters[0]->LocalEulerAngles(), {0, 0, 0}, "caster unturned");

    EXPECT_EQ(race.camera.player, car);
    EXPECT_TRUE(race.camera.isShow);
    ASSERT_NE(race.gameMgr.player, nullptr);
    EXPECT_EQ(&race.gameMgr.player->GetNode(), car);
    EXPECT_TRUE(race.gameMgr.player->isInit);
    EXPECT_EQ(race.gameMgr.player->m_eState, CarState::Invalid);

    EXPECT_TRUE(race.IsOpen(UIType::GameUI));
    EXPECT_FALSE(race.IsOpen(UIType::LoadingUI));
    EXPECT_FALSE(race.IsOpen(UIType::MainUI));
    EXPECT_FALSE(race.carModel.isRotate) << "the garage model rests during a race";
    EXPECT_FALSE(race.gameMgr.isRevive);
    EXPECT_FALSE(race.gameMgr.isPlay);
    EXPECT_TRUE(race.Hud()->isCountDown);
    // Starting a race costs nothing.
    EXPECT_EQ(race.player.PhyNum(), 0);
    EXPECT_EQ(race.player.Gold(), engine::Decimal(0));
}

TEST(RaceFlow, TheTrackIsTheStoredStageWithStagesPastTheTableRacingItsRowsAgain)
{
    struct Case {
        int roadId;
        int counted; // floors between the lead-in and the end floor
    };
    // Fixture stages: 1 holds twenty slabs, 2 eight floors, 3 none, 6 (the
    // last) four. Its six rows are fewer than the rotation past the table,
    // so stages 7 to 12 race rows 1 to 6 again, and so on.
    const std::vector<Case> cases = {{1, 20}, {2, 8}, {3, 0}, {6, 4}, {7, 20}, {8, 8}, {12, 4}, {99, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("stage " + std::to_string(c.roadId));
        RaceWorld race(RaceWorldDef{.roadId = c.roadId});
        race.StartRace();
        const game::RoadMgr2& track = game::RoadMgr2::Ins();
        ASSERT_EQ(track.GetFloorNumTotal(), c.counted);
        EXPECT_EQ(race.Hud()->roadCountNumTotal, c.counted);
        EXPECT_EQ(track.floorList.front()->Parent(), &race.roads);
        EXPECT_EQ(race.player.RoadId(), c.roadId) << "the stored stage is left alone";

        // The next race lays the same floors again, from the pool.
        const std::size_t nodes = race.roads.ChildCount();
        race.gameMgr.CloseGame();
        EXPECT_TRUE(track.floorList.empty());
        race.StartRace();
        EXPECT_EQ(race.roads.ChildCount(), nodes);
        EXPECT_EQ(track.GetFloorNumTotal(), c.counted);
    }
}

TEST(RaceFlow, CarsAreLoadedOnceAndEachCarKeepsItsOwnShadow)
{
    RaceWorld race;
    engine::Scene& scene = race.world.GetScene();
    race.StartRaceAndGo();
    Node* carA = race.gameMgr.carPlayer.Get();
    const std::size_t roadsChildren = race.roads.ChildCount();
    race.Seconds(1);

    // The same car again: the cached one, moved back to the start, with the
    // same effects and shadow.
    race.gameMgr.CloseGame();
    race.StartRace();
    EXPECT_EQ(race.gameMgr.carPlayer, carA);
    EXPECT_EQ(race.gameMgr.carList.size(), 1u);
    EXPECT_EQ(race.roads.ChildCount(), roadsChildren);
    ExpectNear(carA->Position(), {-4.93f, 0, -3.61f}, "back at the start");
    EXPECT_EQ(ChildrenNamed(*carA->Child(2), "danqi"), 1);
    EXPECT_EQ(Named(scene, kCaster, false).size(), 1u);

    // Another car: loaded beside the first, which waits inactive.
    race.gameMgr.CloseGame();
    race.player.SetCarModelId("2");
    race.StartRace();
    Node* carB = race.gameMgr.carPlayer.Get();
    ASSERT_NE(carB, carA);
    EXPECT_EQ(carB->Name(), "TestCarB");
    EXPECT_EQ(race.gameMgr.carList.size(), 2u);
    EXPECT_FALSE(carA->ActiveSelf());
    EXPECT_EQ(carA->Parent(), &race.roads);
    auto active = Named(scene, kCaster, true);
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0]->Parent(), carB);

    // Back to the first car: its own shadow comes back with it.
    race.gameMgr.CloseGame();
    race.player.SetCarModelId("1");
    race.StartRace();
    EXPECT_EQ(race.gameMgr.carPlayer, carA);
    active = Named(scene, kCaster, true);
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0]->Parent(), carA);
    EXPECT_EQ(Named(scene, kCaster, false).size(), 2u);
}

TEST(RaceFlow, CloseGameTearsTheRaceDownToTheGarage)
{
    RaceWorld race;
    race.StartRaceAndGo();
    race.Seconds(1);
    // Mid-drift, so the heading needs its snap.
    race.FingerDown(race_test::kRightControl);
    race.Seconds(0.3f);
    game::Player& car = *race.gameMgr.player;
    ASSERT_EQ(car.m_eState, CarState::DriftLeft);
    ASSERT_GT(car.CurMoveSpeed(), 0.0f);
    const int garageShows = race.mainUI.shows;

    race.gameMgr.CloseGame();
    EXPECT_FALSE(race.camera.isShow);
    EXPECT_FALSE(race.roads.ActiveSelf());
    EXPECT_FALSE(race.gameMgr.carPlayer->ActiveSelf());
    EXPECT_FALSE(race.IsOpen(UIType::GameUI));
    EXPECT_TRUE(race.IsOpen(UIType::MainUI));
    EXPECT_EQ(race.mainUI.shows, garageShows + 1);
    EXPECT_TRUE(race.carModel.isRotate);
    EXPECT_TRUE(game::RoadMgr2::Ins().floorList.empty());
    EXPECT_FALSE(race.gameMgr.isPlay);
    EXPECT_FALSE(race.gameMgr.isRevive);
    EXPECT_EQ(car.m_eState, CarState::Invalid);
    EXPECT_EQ(car.CurMoveSpeed(), 0.0f);
    const float yaw = car.GetNode().EulerAngles().y;
    EXPECT_TRUE(std::abs(yaw - 180) < 1e-3f || std::abs(yaw - 270) < 1e-3f) << yaw;
    EXPECT_TRUE(car.roadLists.empty());

    // Leaving the finger on the glass changes nothing in the garage.
    race.FingerUp(race_test::kRightControl);
    race.Seconds(1);
    EXPECT_EQ(car.m_eState, CarState::Invalid);
}

TEST(RaceFlow, AReviveWithoutTheHudOnlySetsTheFlags)
{
    RaceWorld race;
    race.StartRaceAndGo();
    race.gameMgr.CloseGame();
    race.gameMgr.ReGame();
    EXPECT_TRUE(race.gameMgr.isRevive);
    EXPECT_TRUE(race.gameMgr.isPlay);
    EXPECT_FALSE(race.IsOpen(UIType::GameUI));
    race.Seconds(5);
    EXPECT_EQ(race.gameMgr.player->m_eState, CarState::Invalid);
}

TEST(RaceFlow, ABrokenCarLeavesTheGarageAsItWas)
{
    struct Case {
        const char* name;
        const char* carId;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"no template", "3", "Prefab/Cars/NoSuchCar"},
        {"no effect anchors", "4", "Prefab/Cars/TestCarNoAnchors"},
        {"no row", "9", "car_attr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaceWorld race;
        race.uiMgr.OpenUI(UIType::MainUI);
        race.player.SetCarModelId(c.carId);
        try {
            race.StartRace();
            ADD_FAILURE() << "StartGame did not fail";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        race.Step();
        EXPECT_FALSE(race.roads.ActiveSelf());
        EXPECT_FALSE(race.playerCam.ActiveSelf());
        EXPECT_EQ(race.roads.Find("TestCarNoAnchors"), nullptr) << "a half-made car is not kept";
        EXPECT_TRUE(race.gameMgr.carList.empty());
        EXPECT_FALSE(race.IsOpen(UIType::GameUI));
        EXPECT_TRUE(race.IsOpen(UIType::MainUI));

        // A good car races afterwards.
        race.player.SetCarModelId("1");
        race.StartRaceAndGo();
        EXPECT_EQ(race.gameMgr.carList.size(), 1u);
    }
}

// Whole races on the fixture track with physics: the car drives itself, and
// without a drift it runs straight off the first corner.
namespace {

engine::ScriptedAdNetwork::Ad& Video(RaceWorld& race) { return *race.network.Latest(engine::AdFormat::Rewarded); }
const std::string& Progress(RaceWorld& race) { return race.TextOf(UIType::GameUI, "roadText"); }

} // namespace

TEST(RaceEndToEnd, AWonStagePaysItsRewardAndNextRacesTheFollowingStage)
{
    RaceWorld race(RaceWorldDef{.roadId = 2});
    race.StartRaceAndGo();
    ASSERT_TRUE(race.RunUntil([&] { return race.player.RoadId() == 3; }, 15)) << "the car never stopped on the end floor";
    EXPECT_FALSE(race.gameMgr.isPlay);
    EXPECT_EQ(race.SoundCount("Victory"), 1);
    EXPECT_TRUE(game::RoadMgr2::Ins().floorList.back()->Find("FireWork")->ActiveSelf()) << "fireworks on the end floor";
    // Seven floors after the one the car started on, and the end floor.
    EXPECT_EQ(Progress(race), "100%");

    race.Seconds(1.1f);
    EXPECT_FALSE(race.IsOpen(UIType::ResultUI));
    race.Seconds(0.2f);
    ASSERT_TRUE(race.IsOpen(UIType::ResultUI));
    EXPECT_EQ(race.TextOf(UIType::ResultUI, "Text2"), "Win");
    EXPECT_EQ(race.TextOf(UIType::ResultUI, "Text1"), "Stage 2");
    EXPECT_EQ(race.player.Diamond(), engine::Decimal(13)) << "the reward of row 3";
    EXPECT_FALSE(race.IsOpen(UIType::ReviveUI));

    race.Click(UIType::ResultUI, "nextBtn");
    EXPECT_EQ(game::RoadMgr2::Ins().GetFloorNumTotal(), 0) << "stage 3's track";
    EXPECT_EQ(Progress(race), "0%");
    EXPECT_TRUE(race.network.Latest(engine::AdFormat::Interstitial)->Showing()) << "stage 3 is a multiple of 3";
    race.Step();
    EXPECT_EQ(race.TextOf(UIType::GameUI, "tipText"), "3");
}

TEST(RaceEndToEnd, AFallPastHalfwayOffersOneReviveAndTheSecondFallEndsTheRace)
{
    RaceWorld race(RaceWorldDef{.roadId = 5});
    race.StartRaceAndGo();
    ASSERT_TRUE(race.RunUntil([&] { return race.IsOpen(UIType::ReviveUI); }, 15)) << "no revive offer";
    EXPECT_FALSE(race.gameMgr.isPlay);
    EXPECT_EQ(Progress(race), "67%"); // four of six counted floors
    const std::vector<engine::NodeHandle> touched = race.gameMgr.player->roadLists;
    ASSERT_FALSE(touched.empty());
    EXPECT_EQ(touched.back()->Name(), "road_turn_R");

    race.ads.HideBannerView();
    race.Click(UIType::ReviveUI, "revBtn");
    ASSERT_TRUE(Video(race).EarnReward());
    race.Step();
    EXPECT_FALSE(race.IsOpen(UIType::ReviveUI));
    EXPECT_TRUE(race.gameMgr.isRevive);
    EXPECT_TRUE(race.network.Latest(engine::AdFormat::Banner)->OnScreen()) << "the HUD's show step ran again";
    race.Step();
    EXPECT_EQ(race.TextOf(UIType::GameUI, "tipText"), "3");
    ASSERT_TRUE(race.RunUntil([&] { return race.gameMgr.player->m_eState == CarState::Move; }, 5));
    // On from the corner, facing the way it leads out: the left-running floor after it.
    ExpectNear(race.gameMgr.player->GetNode().Forward(), {-1, 0, 0}, "respawn heading");
    EXPECT_EQ(race.gameMgr.player->roadLists, touched);
    EXPECT_EQ(Progress(race), "67%");

    // A drift back towards -z takes it off the side of the left-running floor.
    race.gameMgr.player->OnUp();
    ASSERT_TRUE(race.RunUntil([&] { return race.IsOpen(UIType::ResultUI); }, 15)) << "the second fall ended nothing";
    EXPECT_FALSE(race.IsOpen(UIType::ReviveUI));
    EXPECT_EQ(race.TextOf(UIType::ResultUI, "Text2"), "Failed");
    EXPECT_EQ(race.TextOf(UIType::ResultUI, "Text1"), "Stage5");
    EXPECT_EQ(race.SoundCount("Lose"), 1);
    EXPECT_EQ(race.player.RoadId(), 5);

    // The next race has its revive again.
    race.Click(UIType::ResultUI, "nextBtn");
    EXPECT_FALSE(race.gameMgr.isRevive);
    EXPECT_TRUE(race.RunUntil([&] { return race.IsOpen(UIType::ReviveUI); }, 20));
}

TEST(RaceEndToEnd, AFallBeforeHalfwayGoesStraightToTheFailureAndHomeClearsTheTrack)
{
    RaceWorld race(RaceWorldDef{.roadId = 4});
    race.StartRaceAndGo();
    ASSERT_TRUE(race.RunUntil([&] { return race.IsOpen(UIType::ResultUI); }, 15)) << "the fall ended nothing";
    EXPECT_EQ(race.uiMgr.LoadedUI(UIType::ReviveUI), nullptr) << "never offered";
    EXPECT_EQ(race.TextOf(UIType::ResultUI, "Text2"), "Failed");
    EXPECT_EQ(race.SoundCount("Lose"), 1);
    EXPECT_EQ(Progress(race), "33%");

    race.Click(UIType::ResultUI, "backBtn");
    EXPECT_TRUE(race.IsOpen(UIType::MainUI));
    EXPECT_TRUE(game::RoadMgr2::Ins().floorList.empty());
    EXPECT_EQ(race.gameMgr.player->m_eState, CarState::Invalid);
    race.Seconds(3);
    EXPECT_FALSE(race.IsOpen(UIType::ResultUI)) << "nothing comes back after the race is closed";
}

// The shipped content: the first stage of the shipped tables, laid from the
// shipped floors, driven by the shipped first car, with a driver who drifts
// at each corner. A race the player can win must be winnable here.
TEST(RaceEndToEnd, TheShippedFirstStageCanBeDrivenToTheWin)
{
    RaceWorld race(RaceWorldDef{.resourceRoot = DG_RES_DIR, .roadId = 1});
    race.StartRaceAndGo();
    game::Player& car = *race.gameMgr.player;
    std::vector<Node*> corners;
    for (const engine::NodeHandle& floor : game::RoadMgr2::Ins().floorList)
        if (floor->Name().find("turn") != std::string::npos) corners.push_back(floor.Get());
    ASSERT_FALSE(corners.empty());

    std::size_t next = 0;
    int holdFrames = 0;
    engine::Vec2 held;
    const bool won = race.RunUntil(
        [&] {
            if (race.player.RoadId() == 2) return true;
            if (holdFrames > 0 && --holdFrames == 0) race.FingerUp(held);
            if (next < corners.size() && holdFrames == 0) {
                // Start the quarter circle one drift radius before the corner's centre.
                const Vec3 centre = corners[next]->Position() + Vec3{-5, 0, -5};
                const Vec3 at = car.GetNode().Position();
                const float radius = car.CurMoveSpeed() * car.DriftControl;
                const bool toLeftRunning = corners[next]->Name().find("_R") != std::string::npos;
                if (toLeftRunning ? at.z <= centre.z + radius : at.x <= centre.x + radius) {
                    held = toLeftRunning ? race_test::kRightControl : race_test::kLeftControl;
                    race.FingerDown(held);
                    holdFrames = 50;
                    ++next;
                }
            }
            return false;
        },
        90);
    ASSERT_TRUE(won) << "the car got " << next << " corners far, state " << static_cast<int>(car.m_eState)
                     << ", progress " << Progress(race);
    EXPECT_EQ(race.uiMgr.LoadedUI(UIType::ReviveUI), nullptr) << "a clean run";
    EXPECT_EQ(Progress(race), "100%");
    ASSERT_TRUE(race.RunUntil([&] { return race.IsOpen(UIType::ResultUI); }, 2));
    EXPECT_EQ(race.TextOf(UIType::ResultUI, "Text2"), "Win");
    EXPECT_EQ(race.player.Diamond(), engine::Decimal(game::CfgMgr::Ins().GetCfg("road_new")["2"]["reward"].AsInt()));
}

// "Garage" on the pause menu, whatever else the race has open: every race
// screen goes, every race flag is cleared, nothing the race scheduled comes
// back over the garage, and the next race starts fresh.
TEST(RaceEndToEnd, LeavingFromThePauseMenuTakesEveryRaceScreenAndFlagAlong)
{
    struct Case {
        const char* name;
        int roadId;
        std::function<void(RaceWorld&)> reach;
    };
    const Case cases[] = {
        {"the revive offer", 5,
         [](RaceWorld& race) {
             ASSERT_TRUE(race.RunUntil([&] { return race.IsOpen(UIType::ReviveUI); }, 15)) << "no revive offer";
         }},
        {"a won stage whose result is on its way", 2,
         [](RaceWorld& race) {
             ASSERT_TRUE(race.RunUntil([&] { return race.player.RoadId() == 3; }, 15)) << "no win";
         }},
        {"the reward box", 1,
         [](RaceWorld& race) { race.uiMgr.OpenUI(UIType::BoxRewardUI, {std::any(true)}); }},
        {"a revive already used", 1, [](RaceWorld& race) { race.gameMgr.isRevive = true; }},
    };
    const UIType raceScreens[] = {UIType::GameUI,  UIType::ReviveUI, UIType::ResultUI,
                                  UIType::BoxRewardUI, UIType::PauseUI,  UIType::LevelUI};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaceWorld race(RaceWorldDef{.roadId = c.roadId});
        race.StartRaceAndGo();
        c.reach(race);
        if (::testing::Test::HasFatalFailure()) return;
        race.uiMgr.OpenUI(UIType::PauseUI);
        race.world.Time().SetTimeScale(0);
        race.Click(UIType::PauseUI, "btn2");

        auto expectGarage = [&](const char* when) {
            for (UIType tp : raceScreens) EXPECT_FALSE(race.IsOpen(tp)) << game::UITypeName(tp) << " " << when;
            EXPECT_TRUE(race.IsOpen(UIType::MainUI)) << when;
            EXPECT_FALSE(race.gameMgr.isPlay) << when;
            EXPECT_FALSE(race.gameMgr.isRevive) << when;
            EXPECT_EQ(race.world.Time().TimeScale(), 1.0f) << when;
        };
        expectGarage("at once");
        // Longer than the revive countdown and the win's delayed result.
        race.Seconds(12);
        expectGarage("later");

        race.StartRace();
        EXPECT_FALSE(race.gameMgr.isRevive);
        EXPECT_EQ(Progress(race), "0%");
    }
}

// Bullet puts a body to sleep after two seconds at rest. A car that waited on
// a result screen that long must start the next race like a fresh one: its
// start floor already under it and not counted, and the road's edge still
// taking it into the air.
TEST(RaceEndToEnd, TheNextRaceIsTheSameWhateverTheWaitOnTheResultScreen)
{
    struct Case {
        int stage;
        float wait;
    };
    for (const Case c : {Case{2, 0}, Case{2, 3}, Case{4, 0}, Case{4, 3}, Case{4, 8}}) {
        SCOPED_TRACE("stage " + std::to_string(c.stage) + ", " + std::to_string(c.wait) + " s on the result screen");
        RaceWorld race(RaceWorldDef{.roadId = c.stage});
        std::vector<std::string> ends;
        for (int round = 0; round < 2; ++round) {
            race.player.SetRoadId(c.stage);
            race.StartRaceAndGo();
            race.Seconds(0.2f);
            EXPECT_EQ(Progress(race), "0%") << "round " << round << ": the start floor is not progress";
            bool flew = false;
            ASSERT_TRUE(race.RunUntil(
                [&] {
                    flew = flew || race.gameMgr.player->m_eState == CarState::Fly;
                    return race.IsOpen(UIType::ResultUI);
                },
                20));
            ends.push_back(Progress(race));
            // Off the corner the car is in the air before it falls.
            if (c.stage == 4) {
                EXPECT_TRUE(flew) << "round " << round;
            }
            race.Seconds(c.wait);
            race.Click(UIType::ResultUI, "backBtn");
            race.Step();
        }
        EXPECT_EQ(ends[0], c.stage == 2 ? "100%" : "33%");
        EXPECT_EQ(ends[1], ends[0]);
    }
}

// A won race ends with the car resting on its end floor, where the contact
// still jitters it by a hair until Bullet puts it to sleep. Whatever the
// wait on the result screen, the next race must run frame for frame the
// same: the car starts it at rest, not with what it carried off the last.
TEST(RaceEndToEnd, TheNextRaceRunsFrameForFrameTheSameWhateverTheWaitOnTheResultScreen)
{
    std::vector<std::vector<engine::Vec3>> paths;
    for (const float wait : {0.0f, 0.5f, 3.0f}) {
        SCOPED_TRACE(std::to_string(wait) + " s on the result screen");
        RaceWorld race(RaceWorldDef{.roadId = 2});
        race.StartRaceAndGo();
        ASSERT_TRUE(race.RunUntil([&] { return race.IsOpen(UIType::ResultUI); }, 20));
        race.Seconds(wait);
        race.Click(UIType::ResultUI, "backBtn");
        race.Step();
        race.player.SetRoadId(2);
        race.StartRace();
        std::vector<engine::Vec3>& path = paths.emplace_back();
        // The countdown and the race to its end floor.
        for (int frame = 0; frame < 60 * 8 && !race.IsOpen(UIType::ResultUI); ++frame) {
            race.Step();
            path.push_back(race.gameMgr.player->GetNode().Position());
        }
    }
    for (std::size_t i = 1; i < paths.size(); ++i) {
        ASSERT_EQ(paths[i].size(), paths[0].size()) << "wait " << i;
        for (std::size_t f = 0; f < paths[0].size(); ++f)
            ASSERT_TRUE(paths[i][f] == paths[0][f]) << "wait " << i << ", frame " << f << ": z " << paths[i][f].z << " against " << paths[0][f].z;
    }
}

// Set back on any floor of a shipped track, the car faces the way the track
// runs on from that floor, and drives on along it. The expected way is worked
// out from the floor names in laying order: a corner turns the track.
TEST(RaceEndToEnd, ARespawnOnEveryKindOfFloorFacesTheWayTheTrackRunsOn)
{
    RaceWorld race(RaceWorldDef{.resourceRoot = DG_RES_DIR, .roadId = 80});
    race.StartRaceAndGo();
    game::Player& car = *race.gameMgr.player;
    const std::vector<engine::NodeHandle> floors = game::RoadMgr2::Ins().floorList;
    std::set<std::string> kinds;
    bool right = true;
    race.gameMgr.isPlay = false;
    for (std::size_t i = 0; i + 1 < floors.size(); ++i) {
        Node& floor = *floors[i];
        const std::string& name = floor.Name();
        kinds.insert(name);
        if (name == "road_turn_R") right = false;
        if (name == "road_turn_L") right = true;
        SCOPED_TRACE("floor " + std::to_string(i) + " " + name);

        car.m_eState = CarState::Invalid;
        car.roadLists = {&floor};
        car.GetNode().SetPosition({0, -10, 0});
        ASSERT_TRUE(race.RunUntil([&] { return car.m_eState == CarState::Die; }, 1.5f));
        ExpectNear(car.GetNode().Forward(), right ? Vec3{0, 0, -1} : Vec3{-1, 0, 0}, "heading");

        // Driving on from there keeps it on the track.
        race.gameMgr.isPlay = true;
        race.gameMgr.isRevive = true;
        car.StartPlay();
        race.Seconds(0.5f);
        EXPECT_GT(car.GetNode().Position().y, floor.Position().y - 0.5f) << "fell off after the respawn";
        EXPECT_NE(car.m_eState, CarState::Die);
        race.gameMgr.isPlay = false;
    }
    for (const char* kind : {"road_1_R", "road_1_L", "road_turn_R", "road_turn_L", "road_1_up_R", "road_2_R", "road_2_L",
                             "road_3_R", "road_3_L"})
        EXPECT_TRUE(kinds.count(kind)) << "stage 80 has no " << kind;
}

// Stage 11 climbs a ramp right after the lead-in: 2.5 up over one cell along
// -z. Every car climbs it nose up, never below the slope's surface, and
// drives on level on the higher floors.
TEST(RaceEndToEnd, CarsClimbARampNoseUpAndNeverSinkIntoIt)
{
    for (const char* carId : {"1", "15", "30"}) {
        SCOPED_TRACE(std::string("car ") + carId);
        RaceWorld race(RaceWorldDef{.resourceRoot = DG_RES_DIR, .roadId = 11, .carModelId = carId});
        race.StartRaceAndGo();
        const Node* ramp = nullptr;
        for (const engine::NodeHandle& floor : game::RoadMgr2::Ins().floorList)
            if (floor->Name() == "road_1_up_R") {
                ramp = floor.Get();
                break;
            }
        ASSERT_NE(ramp, nullptr);
        const Vec3 o = ramp->Position();
        Node& car = race.gameMgr.player->GetNode();
        float lowest = 1e9f, steepest = 0, highest = -1e9f;
        ASSERT_TRUE(race.RunUntil(
            [&] {
                const Vec3 at = car.Position();
                if (at.z <= o.z && at.z >= o.z - 10) {
                    lowest = std::min(lowest, at.y - (o.y + 0.25f * (o.z - at.z)));
                    steepest = std::max(steepest, car.Forward().y);
                }
                if (at.z < o.z - 10) highest = std::max(highest, at.y);
                return at.z < o.z - 25;
            },
            10));
        EXPECT_GE(lowest, -0.02f) << "sank into the ramp";
        EXPECT_NEAR(steepest, std::sin(std::atan(0.25f)), 0.02f) << "pitched to the ramp's slope";
        EXPECT_NEAR(car.Position().y, o.y + 2.5f, 0.05f) << "on the higher floors";
        EXPECT_LT(highest, o.y + 2.5f + 0.05f) << "rolled over the top, no hop";
        EXPECT_NEAR(car.Forward().y, 0, 1e-3f) << "level again";
    }
}

// Past the table the stage numbers go on over its last twenty rows in turn:
// each stage races the row after the one before it, the last row is followed
// by the first of the twenty. Any stage number maps to a row of the table.
TEST(RaceFlow, StageNumbersPastTheTableGoRoundItsLastTwentyRows)
{
    const int rows = 80;
    int previous = 0;
    for (int stage = 1; stage <= 400; ++stage) {
        const int row = game::StageRow(stage, rows);
        const int expected = stage <= rows ? stage : previous == rows ? rows - 19 : previous + 1;
        ASSERT_EQ(row, expected) << "stage " << stage;
        previous = row;
    }
    struct Case {
        int stage, rows, row;
    } cases[] = {{0, 80, 1},   {-7, 80, 1}, {std::numeric_limits<int>::max(), 80, 61 + (2147483647 - 81) % 20},
                 {9, 6, 3},    {5, 1, 1},   {81, 80, 61},
                 {100, 80, 80}, {101, 80, 61}};
    for (const Case& c : cases) EXPECT_EQ(game::StageRow(c.stage, c.rows), c.row) << c.stage << " of " << c.rows;
}

// On the shipped tables: stage 81 lays stage 61's track under the number 81.
TEST(RaceFlow, StageEightyOneRacesRowSixtyOneUnderItsOwnNumber)
{
    auto names = [](int roadId, std::string& stageText) {
        RaceWorld race(RaceWorldDef{.resourceRoot = DG_RES_DIR, .roadId = roadId});
        race.StartRace();
        stageText = race.TextOf(UIType::GameUI, "stageText");
        std::vector<std::string> out;
        for (const engine::NodeHandle& floor : game::RoadMgr2::Ins().floorList) out.push_back(floor->Name());
        return out;
    };
    std::string shown61, shown81;
    const std::vector<std::string> row61 = names(61, shown61);
    EXPECT_EQ(names(81, shown81), row61);
    EXPECT_EQ(shown61, "Stage 61");
    EXPECT_EQ(shown81, "Stage 81");
}

// The won car comes to rest on the end floor where the race camera sees
// it: the line from the camera to the top of the car passes clear of the
// finish gantry's banner and posts (boxes of the end floor's art).
TEST(RaceEndToEnd, TheWonCarStopsInViewOfTheCameraNotUnderTheGantry)
{
    struct Box {
        Vec3 centre, size;
    };
    // The gantry over the right-running entry, in the end floor's frame.
    const float at = -6.0f;
    const Box gantry[] = {{{-10, 4.1f, at}, {11.8f, 1.0f, 0.3f}}, {{-15.7f, 2.2f, at}, {0.4f, 4.4f, 0.4f}}, {{-4.3f, 2.2f, at}, {0.4f, 4.4f, 0.4f}}};
    auto hits = [](Vec3 from, Vec3 to, const Box& b) {
        // Slab test of the segment against the box.
        float t0 = 0, t1 = 1;
        const float o[3] = {from.x, from.y, from.z}, d[3] = {to.x - from.x, to.y - from.y, to.z - from.z};
        const float c[3] = {b.centre.x, b.centre.y, b.centre.z}, h[3] = {b.size.x / 2, b.size.y / 2, b.size.z / 2};
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(d[i]) < 1e-6f) {
                if (o[i] < c[i] - h[i] || o[i] > c[i] + h[i]) return false;
                continue;
            }
            float a = (c[i] - h[i] - o[i]) / d[i], z = (c[i] + h[i] - o[i]) / d[i];
            if (a > z) std::swap(a, z);
            t0 = std::max(t0, a);
            t1 = std::min(t1, z);
            if (t0 > t1) return false;
        }
        return true;
    };
    for (const char* carId : {"1", "30"}) {
        SCOPED_TRACE(std::string("car ") + carId);
        RaceWorld race(RaceWorldDef{.resourceRoot = DG_RES_DIR, .roadId = 3, .carModelId = carId});
        race.sceneRoot.CreateChild("Autopilot")->AddComponent<game::Autopilot>();
        race.StartRaceAndGo();
        ASSERT_TRUE(race.RunUntil([&] { return race.player.RoadId() == 4; }, 120));
        race.Seconds(1);
        const Node& end = *game::RoadMgr2::Ins().floorList.back();
        ASSERT_EQ(end.Name(), "road_end");
        const Vec3 car = race.gameMgr.player->GetNode().Position() - end.Position();
        const Node* eye = race.playerCam.Find("camera");
        const Vec3 camera = (eye ? eye->Position() : race.playerCam.Position()) - end.Position();
        // Its middle, nose and tail, at the height of its roof.
        for (const Vec3 part : {Vec3{0, 0.35f, 0}, Vec3{0, 0.35f, 1.3f}, Vec3{0, 0.35f, -1.3f}})
            for (const Box& b : gantry)
                EXPECT_FALSE(hits(camera, car + part, b)) << "hidden at z " << car.z << ", part at " << part.z;
    }
}
