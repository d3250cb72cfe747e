/*
 * Paces a loop by sleeping to a deadline that normally moves one period per call, and measures the
 * returned time separately.
 */
#include "engine/platform/FramePacer.h"

#include <thread>

namespace engine {

FramePacer::FramePacer(double framesPerSecond)
    : period(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / (framesPerSecond > 0 ? framesPerSecond : 60.0))))
{
}

double FramePacer::Wait()
{
    if (!started) {
        started = true;
        last = Clock::now();
        deadline = last + period;
        return std::chrono::duration<double>(period).count();
    }
    Clock::time_point now = Clock::now();
    if (now < deadline) {
        std::this_thread::sleep_until(deadline);
        now = Clock::now();
    }
    // At 60 fps, waking 2 ms late leaves the next deadline about 14.7 ms away; 20 ms late restarts
    // from now.
    deadline = now - deadline > period ? now + period : deadline + period;
    const double elapsed = std::chrono::duration<double>(now - last).count();
    last = now;
    return elapsed;
}

} // namespace engine
