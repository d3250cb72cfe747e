#include "engine/platform/MainLoop.h"
#include "engine/platform/web/WebMainLoop.h"

#include "engine/core/Log.h"

#include <emscripten.h>

#include <exception>

namespace engine {
namespace {

struct Loop {
    const std::function<bool()>* frame = nullptr;
    const std::function<int()>* last = nullptr;
    bool running = false;
    bool inFrame = false;
};
Loop loop;

void End()
{
    loop.running = false;
    emscripten_cancel_main_loop();
    int code = 1;
    try {
        code = (*loop.last)();
    } catch (const std::exception& e) {
        log::Error("drift-garage: {}", e.what());
    }
    log::Info("drift-garage: the game has ended (exit code {})", code);
}

void OneFrame()
{
    // A frame run from inside a frame (a visibility callback while the
    // frame polls events) would nest the World's step.
    if (!loop.running || loop.inFrame) return;
    loop.inFrame = true;
    bool more = false;
    try {
        more = (*loop.frame)();
    } catch (const std::exception& e) {
        log::Error("drift-garage: {}", e.what());
    }
    loop.inFrame = false;
    if (!more) End();
}

} // namespace

int RunFrames(const std::function<bool()>& frame, const std::function<int()>& last)
{
    loop.frame = &frame;
    loop.last = &last;
    loop.running = true;
    // Called at the browser's display rate; simulating an infinite loop
    // leaves this call without returning, so the caller's locals that the
    // frames use stay alive.
    emscripten_set_main_loop(OneFrame, 0, 1);
    return 0;
}

void web::RunFrameNow() { OneFrame(); }

} // namespace engine
