#pragma once
// The running game's frame loop, with the life cycle every platform drives
// it by: made once (start), Frame() once per frame, Shutdown() once before
// the World goes. A desktop window calls Frame one after another, a headless
// run on command, a browser from its animation-frame callback
// (engine/platform/MainLoop.h runs it the platform's way).
//
// One frame: the platform's events (plus any injected by automation), then
// the World's step, whose last phase draws and presents when there is a
// renderer. While the app is paused a frame polls events and draws, and
// nothing of the game steps.

#include "engine/core/InputEvent.h"
#include "engine/platform/Platform.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class FrameHook;
class RenderPhase;
class Renderer;
class World;

class FrameLoop {
public:
    // Without a renderer nothing is drawn (headless).
    FrameLoop(World& world, Platform& platform, std::unique_ptr<Renderer> renderer);
    ~FrameLoop();
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    // One frame that lasted dt real seconds.
    void Frame(double dt);
    bool QuitRequested() const;
    // Tells every quit listener (the save) once; call before the World goes.
    void Shutdown();

    // Delivered with the next frame's events, as if the platform saw them.
    void Inject(const InputEvent& event) { injected.push_back(event); }
    // Headless: the UI lays out for this size from the next frame on (a
    // window's own size wins when there is one).
    void Resize(WindowSize size) { resize = size; }
    // Sees (and may replace) each frame's outside inputs; null for none.
    void SetHook(FrameHook* frameHook) { hook = frameHook; }

    std::int64_t FrameCount() const { return frames; }
    Platform& GetPlatform() { return platform; }
    // Null when headless.
    Renderer* GetRenderer();
    // Renders the current state into the drawable without presenting it
    // (a renderer must exist): what a screenshot reads back.
    void Draw();

private:
    World& world;
    Platform& platform;
    std::unique_ptr<RenderPhase> render;
    InputFrame input;
    std::vector<InputEvent> injected;
    WindowSize resize;
    FrameHook* hook = nullptr;
    std::int64_t frames = 0;
};

} // namespace engine
