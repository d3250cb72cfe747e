// The autopilot: the corners it reads off a laid track, and whole races it
// drives through the HUD's own controls.

#include "game/RaceWorld.h"

#include "game/app/GameMgr.h"
#include "game/data/PlayerDate.h"
#include "game/driving/Autopilot.h"
#include "game/driving/Player.h"
#include "game/track/RoadMgr2.h"
#include "game/ui/UIMgr.h"

#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using game::Autopilot;
using race_test::RaceWorld;
using race_test::RaceWorldDef;

TEST(Autopilot, CornersAreWhereTheRunChangesAxisAndTheEndFloorIsNone)
{
    engine::World world(engine::WorldDef{});
    engine::Node& root = world.GetScene().CreateNode("track");
    // Two cells down -Z, a corner, two cells down -X, a corner, one cell
    // down -Z, then the end floor set 5 aside (which must not read as a turn).
    const std::vector<engine::Vec3> at = {{0, 0, 22}, {0, 0, 12}, {0, 0, 2}, {-10, 0, 2}, {-20, 0, 2},
                                          {-20, 0, -8}, {-20, 2.5f, -18}, {-25, 2.5f, -28}};
    std::vector<engine::NodeHandle> floors;
    for (const engine::Vec3& p : at) {
        engine::Node* n = root.CreateChild("floor");
        n->SetPosition(p);
        floors.push_back(n);
    }
    std::vector<Autopilot::Corner> corners;
    Autopilot::FindCorners(floors, corners);
    ASSERT_EQ(corners.size(), 2u);
    EXPECT_TRUE(corners[0].toLeftRunning);
    EXPECT_FLOAT_EQ(corners[0].centre.x, -5);
    EXPECT_FLOAT_EQ(corners[0].centre.z, -3);
    EXPECT_FALSE(corners[1].toLeftRunning);
    EXPECT_FLOAT_EQ(corners[1].centre.x, -25);

    Autopilot::FindCorners({floors.begin(), floors.begin() + 3}, corners);
    EXPECT_TRUE(corners.empty()) << "too short a track has no corner";
}

// The shipped stages with the slowest and the fastest car: a clean win with
// one press per corner.
TEST(Autopilot, WinsShippedStagesWithTheFirstAndTheLastCar)
{
    struct Case {
        int stage;
        const char* car;
    };
    for (const Case c : {Case{1, "1"}, Case{1, "30"}, Case{12, "1"}, Case{12, "30"}}) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << ", car " << c.car);
        RaceWorld race(RaceWorldDef{.resourceRoot = DG_RES_DIR, .roadId = c.stage, .carModelId = c.car});
        auto& pilot = race.sceneRoot.CreateChild("Autopilot")->AddComponent<Autopilot>();
        race.StartRaceAndGo();
        std::vector<Autopilot::Corner> corners;
        Autopilot::FindCorners(game::RoadMgr2::Ins().floorList, corners);
        ASSERT_FALSE(corners.empty());
        const bool won = race.RunUntil([&] { return race.player.RoadId() == c.stage + 1; }, 240);
        ASSERT_TRUE(won) << "fell after " << pilot.presses << " of " << corners.size() << " corners";
        EXPECT_EQ(race.uiMgr.LoadedUI(game::UIType::ReviveUI), nullptr) << "a clean run";
        EXPECT_EQ(pilot.presses, static_cast<int>(corners.size()));
    }
}

TEST(Autopilot, KeepsItsHandsOffBeforeGoAndAfterTheRace)
{
    RaceWorld race(RaceWorldDef{.resourceRoot = DG_RES_DIR, .roadId = 1});
    auto& pilot = race.sceneRoot.CreateChild("Autopilot")->AddComponent<Autopilot>();
    race.StartRace();
    race.Seconds(2);
    EXPECT_EQ(pilot.presses, 0);
    EXPECT_EQ(race.gameMgr.player->m_eState, game::CarState::Invalid);
    race.gameMgr.CloseGame();
    race.Seconds(2);
    EXPECT_EQ(pilot.presses, 0);
}

// The HUD built anew between two races (its node freed, the screen loaded
// again on the next open): the autopilot presses the new HUD's controls,
// never the old one's.
TEST(Autopilot, DrivesThroughAHudBuiltAnewBetweenRaces)
{
    RaceWorld race(RaceWorldDef{.resourceRoot = DG_RES_DIR, .roadId = 1, .carModelId = "30"});
    auto& pilot = race.sceneRoot.CreateChild("Autopilot")->AddComponent<Autopilot>();
    race.StartRaceAndGo();
    ASSERT_TRUE(race.RunUntil([&] { return pilot.presses > 0; }, 60)) << "the first race reached a corner";
    race.gameMgr.CloseGame();
    race.Step();
    engine::Node* oldHud = race.uiMgr.uiDic.at(game::UIType::GameUI).Get();
    ASSERT_NE(oldHud, nullptr);
    race.world.GetScene().Destroy(*oldHud);
    race.Step();
    ASSERT_FALSE(race.uiMgr.uiDic.at(game::UIType::GameUI)) << "the old HUD is freed";

    const int before = pilot.presses;
    race.StartRaceAndGo();
    std::vector<Autopilot::Corner> corners;
    Autopilot::FindCorners(game::RoadMgr2::Ins().floorList, corners);
    const bool won = race.RunUntil([&] { return race.player.RoadId() == 2; }, 240);
    ASSERT_TRUE(won) << "fell after " << pilot.presses - before << " of " << corners.size() << " corners";
    EXPECT_EQ(pilot.presses - before, static_cast<int>(corners.size()));
}
