#pragma once
// One frame of the running game: the platform's events (plus any injected
// by automation), the World's step (UI events, posted continuations,
// physics, components, delayed calls) and, with a real renderer, drawing and
// presenting. The launcher drives it; automation drives it frame by frame.

#include "engine/graphics/UiDrawList.h"
#include "engine/core/InputEvent.h"
#include "engine/platform/Platform.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace engine {
class FrameHook;
class Platform;
class Renderer;
class World;
} // namespace engine

namespace game {

class GameLoop {
public:
    // Without a renderer nothing is drawn (headless).
    GameLoop(engine::World& world, engine::Platform& platform, std::unique_ptr<engine::Renderer> renderer);
    ~GameLoop();
    GameLoop(const GameLoop&) = delete;
    GameLoop& operator=(const GameLoop&) = delete;

    // One frame that lasted dt real seconds. While the app is paused a
    // frame polls events and draws, and the World does not step.
    void Frame(double dt);
    // Windowed play: frames paced by the platform until the app quits.
    void RunUntilQuit();
    bool QuitRequested() const;
    // Tells every quit listener (the save) once; call before the World goes.
    void Shutdown();

    // Delivered with the next frame's events, as if the platform saw them.
    void Inject(const engine::InputEvent& event) { injected.push_back(event); }
    // Headless: the UI lays out for this size from the next frame on (a
    // window's own size wins when there is one).
    void Resize(engine::WindowSize size) { resize = size; }
    // Sees (and may replace) each frame's outside inputs; null for none.
    void SetHook(engine::FrameHook* frameHook) { hook = frameHook; }

    std::int64_t FrameCount() const { return frames; }
    engine::Platform& GetPlatform() { return platform; }
    // Null when headless.
    engine::Renderer* GetRenderer() { return renderer.get(); }
    // Renders the current state into the drawable (a renderer must exist).
    void Draw();

private:
    engine::World& world;
    engine::Platform& platform;
    std::unique_ptr<engine::Renderer> renderer;
    engine::InputFrame input;
    std::vector<engine::InputEvent> injected;
    engine::WindowSize resize;
    engine::FrameHook* hook = nullptr;
    engine::UiDrawList drawList;
    std::int64_t frames = 0;
};

} // namespace game
