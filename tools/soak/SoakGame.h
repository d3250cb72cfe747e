#pragma once
// The whole game in this process, headless, as a player's device would run
// it: the start scene on a real SQLite save in a folder of its own, the
// embedded cloud store beside it, the silent audio device and an ad network
// that fills every request and plays every video to the end (SoakAdNetwork). The UTC clock
// moves with the frames (1/60 s each), so boosts, offline earnings and
// saves see the simulated time, not the machine's.
//
// Fingers go through the real UI event system, at the centre of the
// widget they aim at.

#include "game/ui/UIType.h"

#include "engine/world/World.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {
class FrameLoop;
class ManualUtcClock;
class Node;
class Platform;
} // namespace engine

namespace game {
class Autopilot;
class UIBase;
} // namespace game

namespace game_test {
class StartSceneGame;
}

namespace soak {

class SoakAdNetwork;

// A step of the soak that did not happen as the game promises; the message
// says what was expected and what was found.
class SoakFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SoakGameDef {
    std::filesystem::path resourceRoot;
    // The save folder (save.db) and the cloud store's folder (cloud.db).
    std::filesystem::path dataDir;
    std::filesystem::path cloudDir;
    // UTC seconds at the first frame.
    std::int64_t startSeconds = 1'700'000'000;
    std::uint64_t seed = 1;
    // In a window of the desktop platform, drawn through the engine's frame
    // loop as the launcher runs it; else headless (nothing is drawn).
    bool windowed = false;
};

class SoakGame {
public:
    static constexpr float kFrame = 1.0f / 60;

    explicit SoakGame(const SoakGameDef& def);
    // Quits as the launcher does: the quit listeners save, then the World goes.
    ~SoakGame();
    SoakGame(const SoakGame&) = delete;
    SoakGame& operator=(const SoakGame&) = delete;

    engine::World& GetWorld() { return *world; }

    // One frame of 1/60 s; the UTC clock ends it 1/60 s later.
    void Frame();
    // Frames until done() holds, at most maxFrames of them; whether it held.
    bool RunUntil(const std::function<bool()>& done, std::int64_t maxFrames);

    // Frames until the storage start-up has finished and the garage or the
    // first launch's race is open. The cloud store answers from its worker
    // thread, so this waits on the wall clock too (at most 30 s).
    void WaitForStartUp();

    // The screen of this type while it is open, else null.
    game::UIBase* Screen(game::UIType type) const;
    bool Open(game::UIType type) const { return Screen(type) != nullptr; }
    // The names of the open screens, for failure messages.
    std::string OpenScreens() const;

    // A finger taps the centre of the node.
    void Tap(const engine::Node& node);
    // A finger presses on from, moves past the drag threshold, to `to`, and
    // lifts there.
    void Drag(const engine::Node& from, const engine::Node& to);
    // Taps the button on the open screen's child `name`. Throws SoakFailure
    // when the screen is not open or has no such active button.
    void Click(game::UIType screen, std::string_view name);
    // The name of the node a finger on that child would touch, for
    // failure messages.
    std::string UnderFinger(game::UIType screen, std::string_view name);

    // The app goes to the background and comes back: the game saves.
    void Background();

    std::int64_t Frames() const { return frames; }
    double SimulatedSeconds() const { return static_cast<double>(frames) / 60.0; }
    std::int64_t NowSeconds() const;
    SoakAdNetwork& Ads() { return *ads; }
    // The autopilot on the start scene, at the wheel of every race.
    game::Autopilot& Pilot() { return *pilot; }

private:
    std::int64_t startTicks = 0;
    std::int64_t frames = 0;
    // Made before the game and gone after it, as in the launcher: the GL
    // context outlives the renderer.
    std::unique_ptr<engine::Platform> platform;
    std::unique_ptr<engine::FrameLoop> loop;
    std::unique_ptr<game_test::StartSceneGame> game;
    engine::World* world = nullptr;
    engine::ManualUtcClock* utc = nullptr;
    SoakAdNetwork* ads = nullptr;
    game::Autopilot* pilot = nullptr;
};

} // namespace soak
