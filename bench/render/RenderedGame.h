#pragma once
// The whole game in a real SDL window with the GL renderer, on a save in
// memory that skips the first-launch race and stands a full board in the
// garage. Frame() is one frame as the game's loop runs it: events, the
// World's step, drawing, the swap.

#include "engine/render/Renderer.h"

#include <filesystem>
#include <memory>

namespace engine {
class FrameLoop;
class SdlPlatform;
class World;
} // namespace engine

namespace game {
class CarItem;
class MainUI;
} // namespace game

namespace game_test {
class StartSceneGame;
}

namespace renderbench {

class RenderedGame {
public:
    // Opens a width x height window (throws engine::PlatformError without a
    // display) and runs the start-up until the garage is open.
    RenderedGame(int width, int height);
    ~RenderedGame();
    RenderedGame(const RenderedGame&) = delete;
    RenderedGame& operator=(const RenderedGame&) = delete;

    // One frame of 1/60 s of game time, finished on the GPU side as well.
    void Frame();

    // --- race: the longest stage, car 30, the autopilot at the wheel --------
    // From the garage to "Go!" (frames run, drawn, meanwhile).
    void StartRace();
    bool RaceLive() const;
    // To the result screen and back to the garage.
    void EndRace();

    // --- garage --------------------------------------------------------------
    // Starts the coin burst and the merge flight again once they have landed.
    void KeepGarageBusy();

    // Draws the current state again and writes it as a PNG (nothing presented).
    void Screenshot(const std::filesystem::path& file);
    const engine::RenderStats& Stats() const;
    int Stage() const { return stage; }

private:

    std::unique_ptr<engine::SdlPlatform> platform;
    std::unique_ptr<game_test::StartSceneGame> game;
    engine::World* world = nullptr;
    std::unique_ptr<engine::FrameLoop> loop;
    game::CarItem* mergeTarget = nullptr;
    int stage = 1;
};

} // namespace renderbench
