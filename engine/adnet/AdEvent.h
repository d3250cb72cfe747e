#pragma once
// One event of an ad object and the handlers subscribed to it, called in
// subscription order. A handler may unsubscribe itself or others, subscribe
// new ones (called from the next event on) or destroy the ad object that
// owns the event while it runs: the remaining handlers of that call are then
// skipped, and the running one stays alive until it returns.

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

template <typename... Args>
class AdEvent {
public:
    using Handler = std::function<void(Args...)>;

    AdEvent() = default;
    ~AdEvent() { *alive = false; }
    AdEvent(const AdEvent&) = delete;
    AdEvent& operator=(const AdEvent&) = delete;

    // Returns a handle for Unsubscribe; 0 when handler is empty.
    std::size_t Subscribe(Handler handler)
    {
        if (!handler) return 0;
        entries.push_back(std::make_shared<Entry>(Entry{++lastHandle, std::move(handler)}));
        return lastHandle;
    }
    void Unsubscribe(std::size_t handle)
    {
        std::erase_if(entries, [&](const std::shared_ptr<Entry>& e) {
            if (e->handle != handle) return false;
            e->removed = true;
            return true;
        });
    }
    void Clear()
    {
        for (auto& e : entries) e->removed = true;
        entries.clear();
    }
    std::size_t HandlerCount() const { return entries.size(); }

    void Invoke(Args... args)
    {
        if (entries.empty()) return;
        // Copies, so that a handler that ends this event (or its owner)
        // does not pull the ground from under the loop or itself.
        const std::shared_ptr<bool> stillAlive = alive;
        const std::vector<std::shared_ptr<Entry>> snapshot = entries;
        for (const auto& e : snapshot) {
            if (!*stillAlive) return;
            if (!e->removed) e->handler(args...);
        }
    }

private:
    struct Entry {
        std::size_t handle;
        Handler handler;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Entry>> entries;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    std::size_t lastHandle = 0;
};

} // namespace engine
