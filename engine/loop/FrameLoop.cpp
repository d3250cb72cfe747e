/*
 * Runs a frame in a fixed order: collect events, let the hook replace dt and size, apply the
 * events to the App, resize the UI, step the World. Frame has no draw call of its own, since the
 * RenderPhase made in the constructor registers with the World and is stepped by it. The UiSystem
 * is given a pointer to `input`, so the destructor must detach it.
 */
#include "engine/loop/FrameLoop.h"

#include "engine/audio/AudioDevice.h"
#include "engine/gui/UiSystem.h"
#include "engine/loop/RenderPhase.h"
#include "engine/render/Renderer.h"
#include "engine/session/FrameHook.h"
#include "engine/world/World.h"

#include <algorithm>

namespace engine {
namespace {

// A frame longer than this (a stall, a debugger) counts as this long, so
// the car does not leap through the track after a hiccup.
constexpr double kMaxFrameSeconds = 1.0 / 3.0;
// Cap for the frame that ends a pause: after 5 s away the World steps 1/60 s, not the 1/3 s a long
// frame would get.
constexpr double kResumeFrameSeconds = 1.0 / 60.0;

} // namespace

FrameLoop::FrameLoop(World& w, Platform& p, std::unique_ptr<Renderer> r) : world(w), platform(p)
{
    input.events.reserve(64);
    injected.reserve(16);
    if (auto* ui = world.FindService<UiSystem>()) {
        ui->SetInput(&input);
        const auto size = platform.DrawableSize();
        if (r && size.width > 0) ui->SetScreenSize(size.width, size.height);
    }
    // Comes last because the move empties `r`, which the size check above still tests.
    if (r) render = std::make_unique<RenderPhase>(world, platform, std::move(r));
}

FrameLoop::~FrameLoop()
{
    render.reset();
    if (auto* ui = world.FindService<UiSystem>()) ui->SetInput(nullptr);
}

Renderer* FrameLoop::GetRenderer() { return render ? &render->GetRenderer() : nullptr; }

void FrameLoop::Frame(double dt)
{
    platform.PollEvents(input);
    // Injected events come after the platform's, so they win a conflict: an injected Resume undoes
    // a Pause polled in the same frame.
    input.events.insert(input.events.end(), injected.begin(), injected.end());
    injected.clear();

    auto* ui = world.FindService<UiSystem>();
    WindowSize size;
    // Lowest priority first: the UI's present size, which changes nothing below, then the one from
    // Resize(), then the drawable's when there is a renderer and a width.
    if (ui) size = {static_cast<int>(ui->ScreenSize().x), static_cast<int>(ui->ScreenSize().y)};
    if (render && platform.DrawableSize().width > 0) size = platform.DrawableSize();
    else if (resize.width > 0) size = resize;
    if (hook) {
        FrameInputs inputs{frames + 1, dt, input.events, size};
        hook->BeforeStep(inputs);
        dt = inputs.dt;
        size = inputs.size;
    }

    auto& app = world.App();
    // Read before the events, so that a Resume among them still counts as coming back from a
    // pause.
    const bool wasPaused = app.Paused();
    app.SetBackPressed(false);
    app.ClearKeys();
    for (const auto& e : input.events) {
        switch (e.type) {
        case InputEventType::Back: app.SetBackPressed(true); break;
        case InputEventType::KeyDown: app.SetKeyPressed(e.key); break;
        case InputEventType::KeyUp: app.SetKeyReleased(e.key); break;
        case InputEventType::Quit: app.RequestQuit(); break;
        case InputEventType::Pause:
        case InputEventType::Resume: {
            const bool paused = e.type == InputEventType::Pause;
            app.SetPaused(paused);
            if (auto* audio = world.FindService<AudioDevice>()) audio->SetPaused(paused);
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
    if (app.Paused()) world.StepPaused();
    else world.Step(static_cast<float>(std::min(dt, wasPaused ? kResumeFrameSeconds : kMaxFrameSeconds)));
    ++frames;
    // Gets dt as the hook left it, before the cap, and the same frame number BeforeStep saw.
    if (hook) hook->AfterStep(frames, dt);
}

void FrameLoop::Draw()
{
    if (render) render->Draw();
}

bool FrameLoop::QuitRequested() const { return world.App().QuitRequested(); }

void FrameLoop::Shutdown() { world.App().NotifyQuit(); }

} // namespace engine
