#pragma once
// A list of listeners, as buttons, triggers and scroll views expose them.
// Listeners may add or remove listeners (their own included) while the event
// runs: removed ones are kept alive until the outermost Invoke returns, and
// listeners added during an Invoke are first called by the next one.
// Invoke itself never allocates.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

template <typename... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    UiEvent() = default;
    UiEvent(const UiEvent&) = delete;
    UiEvent& operator=(const UiEvent&) = delete;

    void AddListener(Listener listener)
    {
        if (listener) listeners.push_back(std::make_unique<Listener>(std::move(listener)));
    }

    void RemoveAllListeners()
    {
        ++generation;
        if (invoking > 0)
            for (auto& l : listeners) retired.push_back(std::move(l));
        listeners.clear();
    }

    std::size_t ListenerCount() const { return listeners.size(); }

    void Invoke(Args... args)
    {
        const std::size_t count = listeners.size();
        const std::uint32_t startGeneration = generation;
        ++invoking;
        for (std::size_t i = 0; i < count && i < listeners.size() && generation == startGeneration; ++i) {
            Listener* l = listeners[i].get();
            (*l)(args...);
        }
        if (--invoking == 0) retired.clear();
    }

private:
    std::vector<std::unique_ptr<Listener>> listeners;
    std::vector<std::unique_ptr<Listener>> retired;
    std::uint32_t generation = 0;
    int invoking = 0;
};

} // namespace engine
