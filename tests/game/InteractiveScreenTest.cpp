/*
 * Checks what game::FindInteractiveScreen reports while the game starts, fails to load its data or
 * runs the first race. Three tests build a GameWorld with the game main switched on and step its
 * frames; the last sets up a race directly and flips DBMgr's isInit by hand. The answer is None
 * until a screen can really be used, so the tests pin down both the moment it changes and the
 * states in which it must not.
 */
#include "RaceWorld.h"
#include "support/GameFixture.h"

#include "game/app/InteractiveScreen.h"
#include "game/data/DBMgr.h"
#include "game/race_ui/GameUI.h"
#include "game/ui/UIMgr.h"

#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "engine/storage/KeyValueStore.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using game::InteractiveScreen;
using game::UIType;
using game_test::GameWorld;
using game_test::GameWorldDef;
using game_test::TempDir;

namespace {

// Callers declare the TempDir before the world, so the directory is destroyed after the world that
// uses it.
GameWorldDef WithBoot(const TempDir& cloud)
{
    GameWorldDef def;
    def.cloudDir = cloud.Path();
    def.withGameMain = true;
    return def;
}

} // namespace

TEST(InteractiveScreen, AReturningPlayerCanActOnceTheGarageReplacesTheLoadingScreen)
{
    TempDir cloud;
    GameWorld game(WithBoot(cloud));
    game.store->SetString("UserId", "1600000000");
    game.store->SetInt("IsFirstIn", 1);
    game.store->Commit();
    EXPECT_EQ(game::FindInteractiveScreen(), InteractiveScreen::None);
    EXPECT_EQ(game::DBMgr::ins, nullptr) << "asking must not create the storage manager";

    game.Step();
    EXPECT_EQ(game::FindInteractiveScreen(), InteractiveScreen::None) << "the loading screen is up";
    ASSERT_TRUE(game.PumpUntil([&] { return game.mainUI.shows > 0; }));
    EXPECT_EQ(game::FindInteractiveScreen(), InteractiveScreen::Garage);
}

TEST(InteractiveScreen, AFirstLaunchIsNotInteractiveWhileTheLoadingScreenWaitsForTheRace)
{
    TempDir cloud;
    GameWorld game(WithBoot(cloud));
    game.Step();
    ASSERT_TRUE(game.PumpUntil([] { return game::DBMgr::ins && game::DBMgr::ins->isInit; }));
    // The data is ready by now, so these 30 frames show that isInit alone does not end the loading
    // screen on a first launch.
    game.Step(30);
    EXPECT_NE(game.uiMgr.GetUI(UIType::LoadingUI), nullptr);
    EXPECT_EQ(game::FindInteractiveScreen(), InteractiveScreen::None);
}

TEST(InteractiveScreen, AFailedDataLoadNeverBecomesInteractive)
{
    engine::log::Capture log;
    TempDir cloud, saves;
    std::ofstream(saves / "save.db", std::ios::binary) << "not a database";
    GameWorldDef def = WithBoot(cloud);
    def.saveDir = saves.Path();
    GameWorld game(std::move(def));
    game.Step(120);
    EXPECT_EQ(game::FindInteractiveScreen(), InteractiveScreen::None);
}

TEST(InteractiveScreen, TheFirstRaceCountsWhileItsTutorialOverlayWaitsForTheTap)
{
    race_test::RaceWorld race(race_test::RaceWorldDef{.isFirstIn = 0});
    race.StartRace();
    ASSERT_NE(race.Hud(), nullptr);
    ASSERT_TRUE(race.Hud()->guideBtn->ActiveSelf());
    EXPECT_EQ(game::FindInteractiveScreen(), InteractiveScreen::None) << "the save has not been loaded";

    // This race is built without the start-up, so the flag is set by hand; nothing else changes
    // between the two answers.
    game::DBMgr::Ins().isInit = true;
    EXPECT_EQ(game::FindInteractiveScreen(), InteractiveScreen::FirstRace);

    race.Tap(race_test::kLeftControl);
    EXPECT_EQ(game::FindInteractiveScreen(), InteractiveScreen::None) << "the tutorial is over";
}
