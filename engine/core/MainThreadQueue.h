#pragma once
// Continuations posted from worker threads (cloud answers, ad network
// events), run on the main thread at a fixed point of the frame.

#include "engine/core/JobGate.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue {
public:
    MainThreadQueue()
    {
        queued.reserve(64);
        running.reserve(64);
    }

    // Any thread.
    void Post(std::function<void()> fn);
    // Main thread: runs everything posted before the call, in posting order.
    // Work posted while draining waits for the next drain.
    std::size_t Drain();
    bool Empty() const;
    // The work out on other threads that will answer through this queue.
    JobGate& Jobs() { return jobs; }

private:
    JobGate jobs;
    mutable std::mutex mutex;
    std::atomic<bool> pending{false};
    std::vector<std::function<void()>> queued;
    std::vector<std::function<void()>> running;
};

} // namespace engine
