/*
 * Runs the game's start-up in a whole GameWorld and checks where it ends. The first frame puts up
 * the loading screen while the player data loads; after that a returning player gets the garage,
 * and a first launch gets a delayed call named FirstIn that starts a race. A failed load leads to
 * neither and leaves the loading screen up, while a failing advertising service does not stop the
 * start-up.
 */
#include "support/GameFixture.h"

#include "game/app/GameMain.h"
#include "game/data/DBMgr.h"
#include "game/data/PlayerDate.h"
#include "game/ui/UIMgr.h"

#include "engine/core/Log.h"
#include "engine/platform/AdvertisingId.h"
#include "engine/storage/KeyValueStore.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

using game::UIType;
using game_test::GameWorld;
using game_test::GameWorldDef;
using game_test::TempDir;

namespace {

class GameMainTest : public ::testing::Test {
protected:
    // Builds a fresh definition per call, so a test can change its copy before the world is made
    // from it.
    GameWorldDef Def() const
    {
        GameWorldDef def;
        def.cloudDir = cloudDir.Path();
        def.withGameMain = true;
        return def;
    }
    static bool LoadingShown(GameWorld& game) { return game.uiMgr.GetUI(UIType::LoadingUI) != nullptr; }
    // True only while the delayed call is waiting: false both before it is scheduled and after it
    // has run.
    static bool FirstInPending(GameWorld& game) { return game.world.GetScheduler().IsInvoking(game.gameMain, "FirstIn"); }

    // Fixture members are built before the test body and destroyed after it, so the folder and the
    // log capture outlive the GameWorld inside the test.
    TempDir cloudDir;
    engine::log::Capture log;
};

} // namespace

TEST_F(GameMainTest, AReturningPlayerGoesStraightToTheGarage)
{
    GameWorld game(Def());
    game.store->SetString("UserId", "1600000000");
    game.store->SetString("LastOutTime", std::to_string(game_test::kDefaultNow));
    game.store->SetInt("IsFirstIn", 1);
    game.store->Commit();

    game.Step();
    EXPECT_TRUE(LoadingShown(game)) << "the loading screen covers the data load";
    EXPECT_EQ(game.mainUI.shows, 0);
    ASSERT_TRUE(game.PumpUntil([&] { return game.mainUI.shows > 0; }));
    EXPECT_FALSE(LoadingShown(game));
    EXPECT_EQ(game.uiMgr.GetUI(UIType::MainUI), &game.mainUI);
    EXPECT_EQ(game.player.UserId(), "1600000000") << "the player data loaded first";
    EXPECT_TRUE(game::DBMgr::Ins().isInit);

    // 120 frames are 2 s, well past the 0.7 s delay of a first launch.
    game.Step(120);
    EXPECT_FALSE(FirstInPending(game)) << "no race starts by itself";
    EXPECT_EQ(game.uiMgr.GetUI(UIType::MainUI), &game.mainUI);
    EXPECT_EQ(game.mainUI.shows, 1);
}

TEST_F(GameMainTest, AFirstLaunchStartsTheRaceSevenTenthsOfASecondAfterTheLoad)
{
    GameWorld game(Def());
    game.Step();
    // Pausing and resuming during the start-up changes nothing.
    game.world.App().SetPaused(true);
    game.world.App().SetPaused(false);
    ASSERT_TRUE(game.PumpUntil([&] { return FirstInPending(game); }));
    EXPECT_TRUE(LoadingShown(game));
    EXPECT_EQ(game.player.IsFirstIn(), 0);
    // A new player's id is the time stamp of the launch in seconds, as text.
    EXPECT_EQ(game.player.UserId(), std::to_string(game_test::kDefaultNow));

    // The delay counts game time: a time scale of 0 holds it.
    game.world.Time().SetTimeScale(0);
    game.Step(120);
    EXPECT_TRUE(FirstInPending(game));
    game.world.Time().SetTimeScale(1);
    // The two checks bracket the 0.7 s delay: 36 frames at 60 Hz are 0.6 s, and 12 more make 0.8
    // s.
    game.Step(36);  // 0.6 s
    EXPECT_TRUE(FirstInPending(game));
    EXPECT_TRUE(LoadingShown(game));
    game.Step(12);  // 0.8 s
    EXPECT_FALSE(FirstInPending(game));
    // This World has the start scene's track root but neither the stage
    // tables nor the cars: the race start either ran or reported what it
    // missed.
    EXPECT_TRUE(!LoadingShown(game) || log.Contains("GameMain::FirstIn(): CfgMgr::GetCfg(): table \"floor\""))
        << "the race start was asked for";
    EXPECT_EQ(game.mainUI.shows, 0) << "the garage is not opened before the first race";
}

TEST_F(GameMainTest, AFailedDataLoadIsLoggedAndLeavesTheLoadingScreenUp)
{
    TempDir saves;
    {
        // The inner scope closes the stream, which flushes the bytes to disk before the world
        // opens the file.
        std::ofstream out(saves / "save.db", std::ios::binary);
        out << "not a database";
    }
    GameWorldDef def = Def();
    def.saveDir = saves.Path();
    GameWorld game(std::move(def));
    game.Step();
    EXPECT_TRUE(log.Contains("GameMain::InitDB(): DBMgr::InitDB(): the save store could not be opened"));
    game.Step(120);
    EXPECT_TRUE(LoadingShown(game));
    EXPECT_FALSE(FirstInPending(game));
    EXPECT_EQ(game.mainUI.shows, 0);
    EXPECT_FALSE(game::DBMgr::Ins().isInit);
    EXPECT_EQ(game.player.UserId(), "") << "the player data did not load";
}

TEST_F(GameMainTest, AdvertisingTroubleDoesNotHoldTheStartUp)
{
    struct NoId : engine::AdvertisingIdSource {
        std::string Get() override { throw std::runtime_error("no advertising service"); }
    };
    GameWorldDef def = Def();
    // The factory has to be set before the GameWorld is built from the definition.
    def.makeAdvertisingId = [] { return std::make_unique<NoId>(); };
    GameWorld game(std::move(def));
    game.Step();
    ASSERT_TRUE(game.PumpUntil([&] { return FirstInPending(game); }));
    EXPECT_TRUE(log.Contains("GameMain::AdmobInit(): no advertising service"));
    // The cloud read reports trouble of its own in this run, and the first race is still
    // scheduled.
    EXPECT_TRUE(log.Contains("云数据读取异常！！！！"));
}
