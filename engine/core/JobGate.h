#pragma once
// Counts the work handed to other threads that will answer through the
// main-thread queue (a cloud request on its worker, ...). The thread that
// runs the work counts it in on the main thread when it takes it and out
// once its answer is posted or the work is dropped.
//
// A deterministic frame loop calls Await at the start of each frame: every
// answer to a request of frame N then runs in frame N + 1, whatever the
// machine's load, so the same inputs give the same frames.

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace engine {

class JobGate {
public:
    // Main thread, when the work is handed over.
    void Started();
    // Any thread, after the answer has been posted (or the work dropped).
    void Finished();
    // Blocks until no work is out.
    void Await();
    std::size_t Out() const;

private:
    mutable std::mutex mutex;
    std::condition_variable idle;
    std::size_t out = 0;
};

} // namespace engine
