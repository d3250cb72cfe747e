#pragma once
// Waiting for cloud callbacks the way the game does: by draining the
// main-thread queue, frame after frame, until the answer is in. The limit
// only keeps a broken client from hanging the run; a request that never
// answers shows up as a test failure naming what was awaited.

#include "engine/cloud/CloudResult.h"
#include "engine/core/MainThreadQueue.h"

#include <chrono>
#include <optional>
#include <thread>
#include <utility>

namespace dgtest {

inline constexpr std::chrono::seconds awaitLimit{30};

template <typename Pred>
bool PumpUntil(engine::MainThreadQueue& queue, Pred done)
{
    const auto limit = std::chrono::steady_clock::now() + awaitLimit;
    while (!done()) {
        queue.Drain();
        if (done()) break;
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// start(done) makes the call; the result is what done received.
template <typename T, typename Start>
engine::CloudResult<T> Await(engine::MainThreadQueue& queue, Start start)
{
    std::optional<engine::CloudResult<T>> result;
    start([&](engine::CloudResult<T> r) { result.emplace(std::move(r)); });
    if (!PumpUntil(queue, [&] { return result.has_value(); }))
        return engine::CloudError{engine::CloudErrorKind::Cancelled, 0, 0, "test: the callback never came"};
    return std::move(*result);
}

} // namespace dgtest
