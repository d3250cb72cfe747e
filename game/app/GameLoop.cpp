/*
 * Runs the game frame by frame: it gathers events, settles the screen size, applies the events to
 * the app's state, steps the World and then draws. An optional hook sees the inputs before the
 * step and is told when the step is over. The UI system holds a pointer to this loop's input
 * buffer from construction to destruction, so the World must outlive the loop.
 */
#include "game/app/GameLoop.h"

#include "engine/audio/AudioDevice.h"
#include "engine/gui/UiSystem.h"
#include "engine/platform/Platform.h"
#include "engine/render/Renderer.h"
#include "engine/session/FrameHook.h"
#include "engine/world/World.h"

#include <algorithm>

namespace game {
namespace {

// A frame longer than this (a stall, a debugger) counts as this long, so
// the car does not leap through the track after a hiccup.
constexpr double kMaxFrameSeconds = 1.0 / 3.0;
// The longest step allowed in the frame that leaves the pause.
constexpr double kResumeFrameSeconds = 1.0 / 60.0;

} // namespace

GameLoop::GameLoop(engine::World& w, engine::Platform& p, std::unique_ptr<engine::Renderer> r)
    : world(w), platform(p), renderer(std::move(r))
{
    input.events.reserve(64);
    injected.reserve(16);
    drawList.quads.reserve(1024);
    if (auto* ui = world.FindService<engine::UiSystem>()) {
        ui->SetInput(&input);
        const auto size = platform.DrawableSize();
        // Headless, the UI keeps the size it already has until Resize gives another.
        if (renderer && size.width > 0) ui->SetScreenSize(size.width, size.height);
    }
}

GameLoop::~GameLoop()
{
    if (auto* ui = world.FindService<engine::UiSystem>()) ui->SetInput(nullptr);
}

void GameLoop::Frame(double dt)
{
    platform.PollEvents(input);
    // Injected events follow the platform's own and are cleared at once, so each is delivered
    // exactly once.
    input.events.insert(input.events.end(), injected.begin(), injected.end());
    injected.clear();

    auto* ui = world.FindService<engine::UiSystem>();
    engine::WindowSize size;
    // The size comes from the window if there is one, else from the last Resize, else it stays
    // what the UI has now.
    if (ui) size = {static_cast<int>(ui->ScreenSize().x), static_cast<int>(ui->ScreenSize().y)};
    if (renderer && platform.DrawableSize().width > 0) size = platform.DrawableSize();
    else if (resize.width > 0) size = resize;
    if (hook) {
        // The frame in progress is numbered frames + 1, the same number AfterStep gets once the
        // counter has moved. The hook's dt and size are read back and used from here on.
        engine::FrameInputs inputs{frames + 1, dt, input.events, size};
        hook->BeforeStep(inputs);
        dt = inputs.dt;
        size = inputs.size;
    }

    auto& app = world.App();
    // Taken before the events are applied, so that the frame that resumes can be told from an
    // ordinary one.
    const bool wasPaused = app.Paused();
    // Back and key changes last one frame: they are wiped here and set again from this frame's
    // events.
    app.SetBackPressed(false);
    app.ClearKeys();
    for (const auto& e : input.events) {
        switch (e.type) {
        case engine::InputEventType::Back: app.SetBackPressed(true); break;
        case engine::InputEventType::KeyDown: app.SetKeyPressed(e.key); break;
        case engine::InputEventType::KeyUp: app.SetKeyReleased(e.key); break;
        case engine::InputEventType::Quit: app.RequestQuit(); break;
        case engine::InputEventType::Pause:
        case engine::InputEventType::Resume: {
            const bool paused = e.type == engine::InputEventType::Pause;
            app.SetPaused(paused);
            if (auto* audio = world.FindService<engine::AudioDevice>()) audio->SetPaused(paused);
            break;
        }
        default: break;
        }
    }

    if (ui && size.width > 0) {
        const auto current = ui->ScreenSize();
        if (current.x != static_cast<float>(size.width) || current.y != static_cast<float>(size.height))
            ui->SetScreenSize(size.width, size.height);
    }

    // Nothing of the game runs in the background: no physics, timers,
    // income or delayed calls until the resume, and the frame that brings
    // it back is an ordinary one, not the time spent away.
    if (!app.Paused()) world.Step(static_cast<float>(std::min(dt, wasPaused ? kResumeFrameSeconds : kMaxFrameSeconds)));
    // Paused frames count too, so the number keeps rising while the World stands still.
    ++frames;
    // The hook gets dt before the cap above: after a stall of 0.5 s it is told 0.5, though the
    // World stepped 1/3.
    if (hook) hook->AfterStep(frames, dt);

    if (renderer) {
        Draw();
        platform.Present();
    }
}

void GameLoop::Draw()
{
    const auto size = platform.DrawableSize();
    // The list is a member, emptied and refilled for each drawing instead of being built anew.
    drawList.Clear();
    if (auto* ui = world.FindService<engine::UiSystem>()) ui->BuildDrawList(drawList);
    renderer->Render(world.GetScene(), drawList, size.width, size.height);
}

void GameLoop::RunUntilQuit()
{
    while (!QuitRequested()) Frame(platform.WaitNextFrame());
}

bool GameLoop::QuitRequested() const { return world.App().QuitRequested(); }

void GameLoop::Shutdown() { world.App().NotifyQuit(); }

} // namespace game
