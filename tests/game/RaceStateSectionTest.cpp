// The automation "race" section during a live race.

#include "game/RaceWorld.h"

#include "game/app/AutomationSections.h"
#include "game/app/GameMgr.h"
#include "game/driving/Player.h"

#include "engine/automation/StateSections.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

// Samples the section twice in one world, once before a race and once a second into driving, so
// both the idle and the racing shape are covered.
TEST(RaceStateSection, DescribesTheCarAndTheHudWhileRacing)
{
    race_test::RaceWorld race(race_test::RaceWorldDef{.roadId = 2});
    engine::StateSections sections;
    game::AddGameStateSections(race.world, sections);
    engine::StateSections::Json before;
    sections.DescribeInto(before);
    EXPECT_FALSE(before["race"]["isPlay"].get<bool>());
    EXPECT_TRUE(before["race"]["carState"].is_null()) << "no car before the first race";

    race.StartRaceAndGo();
    race.Seconds(1);
    engine::StateSections::Json out;
    sections.DescribeInto(out);
    const auto& r = out["race"];
    const game::Player& car = *race.gameMgr.player;
    EXPECT_TRUE(r["isPlay"].get<bool>());
    EXPECT_FALSE(r["isRevive"].get<bool>());
    EXPECT_EQ(r["carState"], "Move");
    // No frame runs between DescribeInto and these reads, so the car has not moved on and its live
    // values can be compared with the sampled ones.
    EXPECT_FLOAT_EQ(r["pos"][2].get<float>(), car.GetNode().Position().z);
    EXPECT_FLOAT_EQ(r["speed"].get<float>(), car.CurMoveSpeed());
    EXPECT_GT(r["speed"].get<float>(), 0);
    EXPECT_EQ(r["RoadCount"], car.RoadCount);
    EXPECT_EQ(r["progress"], race.TextOf(game::UIType::GameUI, "roadText"));
    // Stage 2 lies within the fixture's six table rows, so number and row agree; stage 7 would
    // race row 1.
    EXPECT_EQ(r["stage"], 2);
    EXPECT_EQ(r["stageRow"], 2);
}
