#pragma once
// Keeps the loop near a frame rate by sleeping, for displays where the swap
// does not wait for vertical sync (Xvfb, the offscreen driver, or a driver
// that refuses a swap interval). With a working vsync it sleeps about nothing.

#include <chrono>

namespace engine {

class FramePacer {
public:
    explicit FramePacer(double framesPerSecond = 60.0);

    // Sleeps until the next frame is due and returns the real seconds since
    // the previous call (the first call returns one frame period). A loop that
    // fell behind by more than a frame starts afresh instead of racing to catch up.
    double Wait();

private:
    using Clock = std::chrono::steady_clock;
    Clock::duration period;
    Clock::time_point deadline;
    Clock::time_point last;
    bool started = false;
};

} // namespace engine
