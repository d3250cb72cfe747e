/*
 * Collects functions under a lock and runs them on the draining thread after releasing it.
 */
#include "engine/core/MainThreadQueue.h"

namespace engine {

void MainThreadQueue::Post(std::function<void()> fn)
{
    std::lock_guard lock(mutex);
    queued.push_back(std::move(fn));
    pending.store(true, std::memory_order_release);
}

std::size_t MainThreadQueue::Drain()
{
    // Most frames nothing came in: no lock for them.
    if (!pending.load(std::memory_order_acquire)) return 0;
    {
        std::lock_guard lock(mutex);
        pending.store(false, std::memory_order_relaxed);
        if (queued.empty()) return 0;
        // The swap empties queued, so the lock can end before the functions run and they may call
        // Post without deadlock.
        running.swap(queued);
    }
    const std::size_t count = running.size();
    try {
        for (auto& fn : running) fn();
    } catch (...) {
        // Functions after the throwing one are dropped; otherwise the next swap would return them
        // to queued.
        running.clear();
        throw;
    }
    running.clear();
    return count;
}

bool MainThreadQueue::Empty() const
{
    std::lock_guard lock(mutex);
    return queued.empty();
}

} // namespace engine
