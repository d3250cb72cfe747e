#pragma once
// A running game for tests: a World with the game's services (a memory or
// SQLite save store, the embedded cloud store in a folder of the test's, a
// fixed advertising id, a settable UTC clock) and the shipped start scene
// (linked into tests/data) with the screen manager, the race controller,
// the player data, the ad manager and the boot component, which runs only
// when asked for.
//
// The garage screen and the offline panel are stand-ins that count the
// calls they get; the loading screen is the real one, from
// tests/data/Prefab/UI/LoadingUI. Config tables come from tests/data/Cfg.

#include "support/StartSceneGame.h"

#include "game/garage/MainUI.h"
#include "game/ui/UIBase.h"

#include "engine/cloud/CloudObject.h"
#include "engine/core/UtcClock.h"
#include "engine/world/World.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class AdvertisingIdSource;
class CloudStore;
class KeyValueStore;
class MainThreadQueue;
class MemoryKeyValueStore;
class Node;
} // namespace engine

namespace game {
class GameMain;
class GameMgr;
class GoogleMobileAdsMgr;
class PlayerDate;
class UIMgr;
} // namespace game

namespace game_test {

// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path; }
    std::filesystem::path operator/(const std::string& name) const { return path / name; }

private:
    std::filesystem::path path;
};

// The garage screen, counting what the player data asks of it.
class CountingMainUI : public game::MainUI {
public:
    int shows = 0;
    int carIncome = 0;
    int resetPerGoldText = 0;
    int updateUnlockCarPos = 0;
    int resetTimeItemText = 0;

    void Show(const game::UIArgs&) override { ++shows; }
    void CarIncome() override { ++carIncome; }
    void ResetPerGoldText() override { ++resetPerGoldText; }
    void UpdateUnlockCarPos() override { ++updateUnlockCarPos; }
    void ResetTimeItemText() override { ++resetTimeItemText; }
};

// Any other screen: counts its opens.
class CountingScreen : public game::UIBase {
public:
    CountingScreen(game::UIType type, game::UILayer layer) : type(type), layer(layer) {}
    int shows = 0;
    void Show(const game::UIArgs&) override { ++shows; }

protected:
    void Create() override
    {
        uiType = type;
        uiLayer = layer;
    }

private:
    game::UIType type;
    game::UILayer layer;
};

inline constexpr std::int64_t kDefaultNow = 1'700'000'000; // 2023-11-14 22:13:20 UTC
inline constexpr const char* kDefaultAdId = "0b6c3b1e-7d1f-4c55-9a53-3f0e9d2a4c11";

struct GameWorldDef {
    // Folder of the embedded cloud store; empty: every cloud request fails.
    std::filesystem::path cloudDir;
    // Save folder of a SQLite store; empty: a store in memory.
    std::filesystem::path saveDir;
    std::string adId = kDefaultAdId;
    std::int64_t nowSeconds = kDefaultNow;
    // With the boot component the start-up runs in the first frame.
    bool withGameMain = false;
    // Replace the advertising id source or the cloud store.
    std::function<std::unique_ptr<engine::AdvertisingIdSource>()> makeAdvertisingId;
    std::function<std::unique_ptr<engine::CloudStore>(engine::MainThreadQueue&)> makeCloud;
};

class GameWorld {
public:
    explicit GameWorld(GameWorldDef def = {});
    ~GameWorld();
    GameWorld(const GameWorld&) = delete;
    GameWorld& operator=(const GameWorld&) = delete;

    StartSceneGame game;
    engine::World& world;
    engine::ManualUtcClock& clock;
    // Null when the save store could not be opened.
    engine::KeyValueStore* store = nullptr;
    // Set when the store is in memory.
    engine::MemoryKeyValueStore* memoryStore = nullptr;
    engine::CloudStore& cloud;

    engine::Node& sceneRoot;
    game::UIMgr& uiMgr;
    game::GameMgr& gameMgr;
    game::PlayerDate& player;
    game::GoogleMobileAdsMgr& ads;
    game::GameMain* gameMain = nullptr;
    CountingMainUI& mainUI;
    CountingScreen& offLineUI;

    // Whole frames of dt seconds each.
    void Step(int frames = 1, float dt = 1.0f / 60);
    // Runs the posted continuations (no frame, no game time) until cond
    // holds, letting the cloud worker answer; false when it never did. The
    // limit only keeps a broken store from hanging the suite.
    bool PumpUntil(const std::function<bool()>& cond);
    // Runs DBMgr::InitDB to its end; true when it completed with 1.
    bool RunInitDB();
    // The storage start-up, then the player data's load, as the boot
    // component runs them; true when both completed. Only from then on does
    // anything the start-up wrote reach the disk.
    bool RunStartUp();

    // Direct cloud access for setting up and checking.
    std::string PutCloudObject(const std::string& adid, const std::string& dataText);
    int CloudCount(const std::string& adid);
    std::optional<engine::CloudObject> CloudFirst(const std::string& adid);

    void SetNow(std::int64_t seconds) { clock.SetTicks(seconds * engine::kTicksPerSecond); }
};

} // namespace game_test
