#pragma once
// No window and no real input: frames advance at a fixed step without
// waiting, so headless runs are deterministic. Scripted input goes in through
// Push. With offscreenGl it also makes a GL context on SDL's offscreen driver
// (no display needed) so a GlRenderer can draw and take screenshots.

#include "engine/platform/InputRouter.h"
#include "engine/platform/Platform.h"

#include <memory>
#include <vector>

namespace engine {

class SdlGlWindow;

struct HeadlessPlatformDef {
    // Make an offscreen GL context of width x height pixels.
    bool offscreenGl = false;
    int width = 540;
    int height = 960;
    // What WaitNextFrame reports, in seconds.
    double fixedStep = 1.0 / 60.0;
};

class HeadlessPlatform final : public Platform {
public:
    // With offscreenGl, throws PlatformError saying why no offscreen GL
    // context could be made.
    explicit HeadlessPlatform(const HeadlessPlatformDef& def = {});
    ~HeadlessPlatform() override;

    // Queues an event for the next PollEvents.
    void Push(const InputEvent& event) { pending.push_back(event); }

    void PollEvents(InputFrame& input) override;
    WindowSize DrawableSize() const override { return size; }
    bool HasGlContext() const override { return window != nullptr; }
    void Present() override {}
    double WaitNextFrame() override { return fixedStep; }
    bool Paused() const override { return router.Paused(); }
    bool QuitRequested() const override { return router.QuitRequested(); }

    const InputRouter& Router() const { return router; }

private:
    std::unique_ptr<SdlGlWindow> window;
    InputRouter router;
    std::vector<InputEvent> pending;
    WindowSize size;
    double fixedStep;
};

} // namespace engine
