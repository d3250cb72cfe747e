#pragma once
// A look at each frame's outside inputs before the World steps, and at the
// frame once it has: what a session recorder writes down, a replayer
// replaces and a deterministic loop synchronises on.

#include "engine/core/InputEvent.h"
#include "engine/platform/Platform.h"

#include <cstdint>
#include <vector>

namespace engine {

struct FrameInputs {
    // Counts from 1: the frame that takes the loop's frame count from n - 1 to n.
    std::int64_t frame = 0;
    // Real seconds the frame lasted (before the loop caps a long one).
    double dt = 0;
    // Everything the platform and automation delivered for this frame.
    std::vector<InputEvent>& events;
    // The size the UI lays out for.
    WindowSize size;
};

class FrameHook {
public:
    virtual ~FrameHook() = default;
    // May change the inputs: a replay puts the recorded ones in their place.
    virtual void BeforeStep(FrameInputs& inputs) = 0;
    // The World has stepped frame `frame`, which lasted dt seconds.
    virtual void AfterStep(std::int64_t frame, double dt) = 0;
};

} // namespace engine
