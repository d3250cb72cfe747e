#pragma once
// The game as the executable builds it, for tests, benchmarks, fuzz targets
// and the soak: a World with every game service, those that reach outside
// the process swapped for test ones (a save in memory, the embedded cloud
// store in a scratch folder, a fixed advertising id, silent audio, a manual
// UTC clock), and the real start scene "Prefab/StartScene" from res/, so
// every object, component and scene value the game boots with is there and
// the boot component starts the game on the first frame.

#include "game/app/GameApp.h"

#include "engine/core/UtcClock.h"
#include "engine/world/World.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace engine {
class Node;
}

namespace game {
class Autopilot;
}

namespace game_test {

struct StartSceneDef {
    // The resource root; empty: res/ of this checkout.
    std::filesystem::path resourceRoot;
    std::uint64_t seed = 1;
    // The UTC clock: a manual one at this time (2023-11-14 22:13:20)...
    std::int64_t nowSeconds = 1'700'000'000;
    // ...unless one is given here, or the World's own (the system clock)
    // is asked for.
    std::unique_ptr<engine::UtcClock> utcClock;
    bool systemClock = false;
    // What is left empty gets its test version: the save in memory (or the
    // game's own SQLite save when services.dataDir names a folder), the
    // embedded cloud store in a scratch folder (or in cloudDir), the
    // advertising id services.adId (or kTestAdId), silent audio. The ad
    // network stays the game's simulated one unless one is given.
    game::GameServices services;
    std::filesystem::path cloudDir;
    // Runs once the World exists and before the services go in, for those
    // that need the World (an ad network or cloud store on its main queue).
    std::function<void(engine::World&, game::GameServices&)> moreServices;
    // Runs once the services are in and before the start scene loads (for
    // services that replace the game's own, or a frame loop).
    std::function<void(engine::World&)> beforeScene;
    // An autopilot beside the start scene's objects, driving every race.
    bool autopilot = false;
    // False: the boot component is switched off before its first frame, so
    // nothing starts up (no save is loaded, no screen opens) and a test sets
    // the player data itself.
    bool boot = true;
};

inline constexpr const char* kTestAdId = "0b6c3b1e-7d1f-4c55-9a53-3f0e9d2a4c11";

class StartSceneGame {
public:
    explicit StartSceneGame(StartSceneDef def = {});
    // The World goes first, then the scratch cloud folder.
    ~StartSceneGame();
    StartSceneGame(const StartSceneGame&) = delete;
    StartSceneGame& operator=(const StartSceneGame&) = delete;

    engine::World& World() { return *world; }
    // The start scene's root node.
    engine::Node& Scene() { return *scene; }
    // The manual clock, when the def gave no clock of its own.
    engine::ManualUtcClock* Clock() const { return clock; }
    // Null unless the def asked for one.
    game::Autopilot* Pilot() const { return pilot; }

    // Whole frames of dt seconds each.
    void Step(int frames = 1, float dt = 1.0f / 60);
    // Steps frames until the start-up has loaded the save and opened the
    // garage or a race, giving the cloud worker a millisecond per frame to
    // answer; false when it had not within maxFrames.
    bool RunStartUp(int maxFrames = 60 * 60);
    // True once the save is loaded and the garage or a race is open.
    static bool StartedUp();

private:
    std::filesystem::path scratch;
    std::unique_ptr<engine::World> world;
    engine::Node* scene = nullptr;
    engine::ManualUtcClock* clock = nullptr;
    game::Autopilot* pilot = nullptr;
};

} // namespace game_test
