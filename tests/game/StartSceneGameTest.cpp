// The shared start-scene builder: what it builds is the game's own start
// scene, wired as the executable wires it.

#include "support/StartSceneGame.h"

#include "game/ads/GoogleMobileAdsMgr.h"
#include "game/app/GameMain.h"
#include "game/app/GameMgr.h"
#include "game/data/DBMgr.h"
#include "game/data/PlayerDate.h"
#include "game/driving/CameraController.h"
#include "game/driving/RaceCar.h"
#include "game/driving/TouchTool.h"
#include "game/garage/CarModelMgr.h"
#include "game/ui/RaceFlow.h"
#include "game/ui/UIMgr.h"
#include "game/ui/UIResource.h"

#include "engine/scene/Node.h"
#include "engine/storage/MemoryKeyValueStore.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

namespace {

using game_test::StartSceneDef;
using game_test::StartSceneGame;

template <typename T>
int CountIn(const engine::Node& node)
{
    int n = node.GetComponent<T>() ? 1 : 0;
    for (std::size_t i = 0; i < node.ChildCount(); ++i) n += CountIn<T>(*node.Child(i));
    return n;
}

TEST(StartSceneGame, BuildsTheShippedStartSceneWithEveryProcessLongComponentRegistered)
{
    StartSceneGame game;
    EXPECT_EQ(game.Scene().Name(), "StartScene");
    // Each registers itself as its node is made.
    EXPECT_EQ(CountIn<game::GameMain>(game.Scene()), 1) << "the boot component";
    ASSERT_NE(game::GameMgr::ins, nullptr);
    ASSERT_NE(game::UIMgr::ins, nullptr);
    ASSERT_NE(game::UIResource::ins, nullptr);
    EXPECT_NE(game::PlayerDate::ins, nullptr);
    EXPECT_NE(game::GoogleMobileAdsMgr::Ins, nullptr);
    // The race camera sleeps (and so has not registered) until a race.
    EXPECT_EQ(CountIn<game::CameraController>(game.Scene()), 1);
    EXPECT_NE(game::CarModelMgr::ins, nullptr);
    EXPECT_NE(game::TouchTool::GetInstance(), nullptr);
    // The scene's node references are resolved.
    EXPECT_NE(game::GameMgr::ins->roads, nullptr);
    EXPECT_NE(game::GameMgr::ins->playerCam, nullptr);
    EXPECT_NE(game::UIMgr::ins->uiRoot, nullptr);
    // The lower folders' view of the race controller is the controller.
    EXPECT_EQ(game::RaceFlow::ins, static_cast<game::RaceFlow*>(game::GameMgr::ins));
    EXPECT_EQ(game::RaceCar::ins, static_cast<game::RaceCar*>(game::GameMgr::ins));
    EXPECT_EQ(game.Pilot(), nullptr);
    EXPECT_NE(game.Clock(), nullptr);
}

TEST(StartSceneGame, TheSceneFactoryMakesTheClassOfEveryScreenType)
{
    StartSceneGame game;
    for (int i = 0; i < game::kUITypeCount; ++i) {
        const auto type = static_cast<game::UIType>(i);
        engine::Node* node = game.Scene().CreateChild(std::string(game::UITypeName(type)));
        game::UIBase* screen = game::UIResource::ins->AddComponent(*node, type);
        ASSERT_NE(screen, nullptr) << game::UITypeName(type);
        // A bare node lacks the template's children; the creation step still
        // names the screen's own type first.
        EXPECT_EQ(screen->uiType, type) << game::UITypeName(type);
    }
    EXPECT_EQ(game::UIResource::ins->AddComponent(game.Scene(), static_cast<game::UIType>(game::kUITypeCount)), nullptr);
    EXPECT_EQ(game::UIResource::ins->AddComponent(game.Scene(), static_cast<game::UIType>(-1)), nullptr);
}

TEST(StartSceneGame, AFreshSaveBootsIntoTheFirstRaceAndAReturningOneIntoTheGarage)
{
    {
        StartSceneGame game;
        ASSERT_TRUE(game.RunStartUp());
        EXPECT_TRUE(game::DBMgr::Ins().isInit);
        EXPECT_NE(game::UIMgr::ins->GetUI(game::UIType::GameUI), nullptr) << "the very first launch races";
    }
    StartSceneDef def;
    auto store = std::make_unique<engine::MemoryKeyValueStore>();
    store->SetString("UserId", "start-scene-test");
    store->SetInt("IsFirstIn", 1);
    store->Commit();
    def.services.store = std::move(store);
    def.autopilot = true;
    StartSceneGame game(std::move(def));
    ASSERT_TRUE(game.RunStartUp());
    EXPECT_NE(game::UIMgr::ins->GetUI(game::UIType::MainUI), nullptr);
    EXPECT_EQ(game::UIMgr::ins->GetUI(game::UIType::GameUI), nullptr);
    EXPECT_NE(game.Pilot(), nullptr);
}

} // namespace
