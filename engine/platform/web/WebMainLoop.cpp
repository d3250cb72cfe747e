#include "engine/platform/MainLoop.h"
#include "engine/platform/web/WebMainLoop.h"

#include "engine/core/Log.h"

#include <emscripten.h>

#include <exception>
#include <utility>

namespace engine {
namespace {

// The loop owns its functions: they outlive the call that handed them over.
// After the last frame they are kept, and with them what they own, as the
// page goes on showing the last picture.
struct Loop {
    std::function<bool()> frame;
    std::function<int()> last;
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
        code = loop.last();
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
        more = loop.frame();
    } catch (const std::exception& e) {
        log::Error("drift-garage: {}", e.what());
    }
    loop.inFrame = false;
    if (!more) End();
}

} // namespace

int RunFrames(std::function<bool()> frame, std::function<int()> last)
{
    loop.frame = std::move(frame);
    loop.last = std::move(last);
    loop.running = true;
    // Called at the browser's display rate. This call returns at once rather
    // than simulate an infinite loop: the frames own what they use, and
    // main() returning leaves the runtime running (EXIT_RUNTIME=0).
    emscripten_set_main_loop(OneFrame, 0, 0);
    return 0;
}

void web::RunFrameNow() { OneFrame(); }

} // namespace engine
