#pragma once
// Posts callbacks to the main thread and drops them once the store is shut
// down: a callback already queued when Close() runs is skipped, so nothing
// runs after shutdown and no callback outlives its store's state.

#include "engine/cloud/CloudResult.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

class CloudDelivery {
public:
    explicit CloudDelivery(MainThreadQueue& queue) : queue(queue), open(std::make_shared<std::atomic<bool>>(true)) {}

    // Any thread. A failure is logged (on the main thread, like the
    // callback) before the callback sees it.
    template <typename T, typename Done>
    void Deliver(Done done, CloudResult<T> result)
    {
        queue.Post([open = open, done = std::move(done), result = std::move(result)]() mutable {
            if (!open->load()) return;
            if (!result.Ok()) log::Warn("{}", result.Error().message);
            done(std::move(result));
        });
    }

    // Main thread.
    void Close() { open->store(false); }
    bool IsOpen() const { return open->load(); }

private:
    MainThreadQueue& queue;
    std::shared_ptr<std::atomic<bool>> open;
};

} // namespace engine
