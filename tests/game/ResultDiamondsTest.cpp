// The diamonds a won race pays fly from the award to the diamond counter.

#include "game/RaceWorld.h"

#include "game/data/PlayerDate.h"
#include "game/ui/FlyPictures.h"
#include "game/race_ui/ResultUI.h"
#include "game/ui/UIBase.h"
#include "game/ui/UIMgr.h"

#include "engine/core/Math.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>

using game::UIType;
using race_test::RaceWorld;
using race_test::RaceWorldDef;

namespace {

const engine::Node& Icon(game::ResultUI& result, const char* box)
{
    return *game::UIBase::FindTf(*game::UIBase::FindTf(result.GetNode(), box), "icon");
}

// Steps through one flight, checking every frame: each diamond on the way
// stays within the box that holds the award, its burst and the counter;
// the flight ends with every diamond gone and at least one seen near the
// counter just before. As many diamonds fly as were paid, up to the eight
// pictures the screen has.
void WatchFlight(RaceWorld& race, game::ResultUI& result, int paid)
{
    game::FlyPictures& fly = *result.diaFly;
    ASSERT_TRUE(fly.Flying());
    const engine::Vec3 from = Icon(result, "award").Position();
    const engine::Vec3 to = Icon(result, "diaBox").Position();
    const float length = engine::Distance(from, to);
    ASSERT_GT(length, 0.0f);
    int mostShown = 0;
    float closest = length;
    const int frames = static_cast<int>(fly.Seconds() * 60) + 2;
    for (int i = 0; i < frames && fly.Flying(); ++i) {
        race.Step();
        mostShown = std::max(mostShown, fly.Shown());
        for (std::size_t g = 0; g < fly.GetNode().ChildCount(); ++g) {
            const engine::Node& gem = *fly.GetNode().Child(g);
            if (!gem.ActiveSelf()) continue;
            EXPECT_LE(engine::Distance(gem.Position(), from), length * 1.31f) << "a diamond strays from the award";
            closest = std::min(closest, engine::Distance(gem.Position(), to));
        }
    }
    EXPECT_FALSE(fly.Flying());
    EXPECT_EQ(fly.Shown(), 0);
    EXPECT_EQ(mostShown, std::min(paid, 8)) << "not one diamond a paid diamond";
    EXPECT_LT(closest, length * 0.1f) << "no diamond reached the counter";
}

} // namespace

TEST(ResultDiamonds, AWinAndItsDoubledAwardEachFlyToTheCounter)
{
    RaceWorld race(RaceWorldDef{.roadId = 5});
    race.StartRace();
    race.uiMgr.OpenUI(UIType::ResultUI, {std::any(true)});
    game::ResultUI& result = *race.Result();
    ASSERT_NE(result.diaFly, nullptr);
    ASSERT_GT(result.awardDia, 0);
    WatchFlight(race, result, result.awardDia);

    // The video's second award flies again.
    result.GetVideoReward();
    WatchFlight(race, result, result.awardDia);
}

TEST(ResultDiamonds, ALossFliesNothing)
{
    RaceWorld race(RaceWorldDef{.roadId = 5});
    race.StartRace();
    race.uiMgr.OpenUI(UIType::ResultUI, {std::any(true)});
    game::ResultUI& result = *race.Result();
    ASSERT_NE(result.diaFly, nullptr);
    race.uiMgr.CloseUI(UIType::ResultUI);
    race.uiMgr.OpenUI(UIType::ResultUI, {std::any(false)});
    EXPECT_FALSE(result.diaFly->Flying());
    race.Step(3);
    EXPECT_EQ(result.diaFly->Shown(), 0);
}
