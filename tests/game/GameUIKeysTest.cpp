// The desktop keyboard on the race HUD: the arrows do what the two drift
// controls do under a finger, the space bar what the nitro button does.

#include "game/RaceWorld.h"

#include "game/app/GameMgr.h"
#include "game/driving/Player.h"
#include "game/race_ui/GameUI.h"

#include "engine/gui/Button.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <vector>

using engine::KeyCode;
using game::CarState;
using race_test::RaceWorld;

namespace {

// One frame in which the key went down (or up), as the frame loop reports it.
void Key(RaceWorld& race, KeyCode key, bool down)
{
    auto& app = race.world.App();
    if (down) app.SetKeyPressed(key);
    else app.SetKeyReleased(key);
    race.Step();
    app.ClearKeys();
}

} // namespace

TEST(GameUIKeys, ArrowsDriftLikeTheControlsUnderAFinger)
{
    struct Case {
        const char* name;
        KeyCode key;
        CarState pressed;
        float holdSeconds;
        CarState afterRelease;
    };
    const std::vector<Case> cases = {
        {"right, released after 0.3 s", KeyCode::Right, CarState::DriftLeft, 0.3f, CarState::DriftRight},
        {"right, released after 0.6 s", KeyCode::Right, CarState::DriftLeft, 0.6f, CarState::DriftLeft},
        {"left, released after 0.3 s", KeyCode::Left, CarState::DriftRight, 0.3f, CarState::DriftLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaceWorld race;
        race.StartRaceAndGo();
        game::Player& car = *race.gameMgr.player;
        race.Seconds(1);
        if (c.pressed == CarState::DriftRight) {
            // First head along -X, so that the left arrow has a turn to make.
            Key(race, KeyCode::Right, true);
            race.Seconds(1.5f);
            Key(race, KeyCode::Right, false);
            ASSERT_EQ(car.m_eState, CarState::Move);
        }
        Key(race, c.key, true);
        EXPECT_EQ(car.m_eState, c.pressed);
        race.Seconds(c.holdSeconds);
        Key(race, c.key, false);
        EXPECT_EQ(car.m_eState, c.afterRelease);
    }
}

TEST(GameUIKeys, SpaceIsTheNitroButtonAndPausedKeysDoNothing)
{
    RaceWorld race;
    race.StartRace();
    race.Step();
    game::GameUI& hud = *race.Hud();
    Key(race, KeyCode::Space, true);
    EXPECT_FALSE(race.gameMgr.player->isOpenNit) << "not during the countdown";

    race.Seconds(3.1f);
    ASSERT_TRUE(race.gameMgr.isPlay);
    game::Player& car = *race.gameMgr.player;
    race.world.Time().SetTimeScale(0);
    Key(race, KeyCode::Space, true);
    Key(race, KeyCode::Right, true);
    EXPECT_FALSE(car.isOpenNit);
    EXPECT_EQ(car.m_eState, CarState::Move);
    race.world.Time().SetTimeScale(1);

    Key(race, KeyCode::Space, true);
    EXPECT_TRUE(car.isOpenNit);
    EXPECT_FALSE(hud.nitBtn->interactable);
    car.CloseNit();
    // An empty gauge keeps the button off, and the key with it.
    Key(race, KeyCode::Space, true);
    EXPECT_FALSE(car.isOpenNit);
}
