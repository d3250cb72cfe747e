#include "engine/platform/MainLoop.h"

// The browser's loop is in web/WebMainLoop.cpp.
#if !defined(__EMSCRIPTEN__)

namespace engine {

int RunFrames(std::function<bool()> frame, std::function<int()> last)
{
    while (frame()) {
    }
    return last();
}

} // namespace engine

#endif
