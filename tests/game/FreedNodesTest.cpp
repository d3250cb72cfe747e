// What the race controller, the car, the track, the pool and the screen
// manager keep of scene objects across frames, after someone else has freed
// those objects: every holder reads "no object" (never a dangling pointer;
// the sanitizer build checks that), and the game goes on, making anew what
// it needs.

#include "game/RaceWorld.h"

#include "game/app/GameMgr.h"
#include "game/driving/Player.h"
#include "game/track/PoolMgr.h"
#include "game/track/RoadMgr2.h"
#include "game/ui/UIMgr.h"

#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using engine::Node;
using engine::NodeHandle;
using game::UIType;
using race_test::RaceWorld;
using race_test::RaceWorldDef;

// Destroys the node and lets the frame end, which frees it.
void Free(RaceWorld& race, Node& node)
{
    race.world.GetScene().Destroy(node);
    race.Step();
}

TEST(FreedNodes, TheCarTheTrackAndThePoolReadNoObjectAndTheNextRaceBuildsAfresh)
{
    RaceWorld race(RaceWorldDef{.roadId = 2});
    race.StartRaceAndGo();
    game::RoadMgr2& road = game::RoadMgr2::Ins();
    game::Player& car = *race.gameMgr.player;
    ASSERT_TRUE(race.RunUntil([&] { return car.roadLists.size() >= 2; }, 3));

    // A floor the car has touched goes while the race runs.
    const NodeHandle touched = car.roadLists.front();
    const std::string touchedName = touched->Name();
    Free(race, *touched);
    EXPECT_FALSE(touched);
    EXPECT_EQ(car.roadLists.front().Get(), nullptr);
    EXPECT_EQ(std::count(road.floorList.begin(), road.floorList.end(), nullptr), 1);

    // The teardown pools the floors that are left, not the freed one.
    race.gameMgr.CloseGame();
    race.Step();
    game::PoolMgr& pool = game::PoolMgr::Ins();
    std::size_t pooled = 0;
    for (const auto& [key, list] : pool.pool) {
        for (const NodeHandle& h : list) EXPECT_TRUE(h) << key;
        pooled += list.size();
    }
    EXPECT_GT(pooled, 0u);

    // A pooled floor that goes is never handed out again.
    ASSERT_TRUE(pool.HasKey(touchedName));
    std::vector<NodeHandle> waiting(pool.pool.at(touchedName).begin(), pool.pool.at(touchedName).end());
    for (const NodeHandle& h : waiting) Free(race, *h);
    EXPECT_FALSE(pool.HasKey(touchedName));
    EXPECT_EQ(pool.GetObj(touchedName), nullptr);

    // The cached car goes too: the controller's map and current car read no
    // object, its controller is forgotten, and the next race loads the car again.
    const NodeHandle oldCar = race.gameMgr.carPlayer;
    ASSERT_TRUE(oldCar);
    Free(race, *oldCar);
    EXPECT_FALSE(race.gameMgr.carPlayer);
    EXPECT_FALSE(race.gameMgr.carList.at("1"));
    EXPECT_EQ(race.gameMgr.player, nullptr);

    race.StartRaceAndGo();
    ASSERT_TRUE(race.gameMgr.carPlayer);
    EXPECT_NE(race.gameMgr.carPlayer, oldCar);
    EXPECT_EQ(race.gameMgr.carList.at("1"), race.gameMgr.carPlayer);
    EXPECT_TRUE(race.gameMgr.isPlay);
    for (const NodeHandle& floor : road.floorList) {
        ASSERT_TRUE(floor);
        EXPECT_TRUE(floor->ActiveInHierarchy()) << floor->Name();
    }
    race.Seconds(1);
}

TEST(FreedNodes, AScreenWhoseObjectWentReadsClosedAndOpensAsANewInstance)
{
    RaceWorld race;
    race.uiMgr.ShowTips("first");
    const NodeHandle tips = race.uiMgr.uiDic.at(UIType::TipsUI);
    ASSERT_TRUE(tips);
    ASSERT_NE(race.uiMgr.GetUI(UIType::TipsUI), nullptr);

    race.world.GetScene().Destroy(*tips);
    race.world.GetScene().EndFrame();
    EXPECT_FALSE(race.uiMgr.uiDic.at(UIType::TipsUI));
    EXPECT_EQ(race.uiMgr.GetUI(UIType::TipsUI), nullptr);
    EXPECT_EQ(race.uiMgr.LoadedUI(UIType::TipsUI), nullptr);
    race.uiMgr.CloseUI(UIType::TipsUI);
    race.uiMgr._CloseUI(UIType::TipsUI);

    race.uiMgr.ShowTips("second");
    const NodeHandle again = race.uiMgr.uiDic.at(UIType::TipsUI);
    ASSERT_TRUE(again);
    EXPECT_NE(again, tips);
    EXPECT_NE(race.uiMgr.GetUI(UIType::TipsUI), nullptr);
    race.Seconds(1.5f);
    EXPECT_EQ(race.uiMgr.GetUI(UIType::TipsUI), nullptr) << "the new tip closes itself after its second";
}

} // namespace
