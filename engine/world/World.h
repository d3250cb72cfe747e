#pragma once
// The running game: the scene, the clocks, the scheduler, the main-thread
// queue, the resource store, the random source and the services plugged in
// from outside (storage, cloud, ads, audio, renderer, window). Exactly one
// World is current at a time; the game's single instances live in it and are
// cleared when it goes, so every test starts from nothing.

#include "engine/core/FrameClock.h"
#include "engine/world/Application.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Random.h"
#include "engine/core/Scheduler.h"
#include "engine/core/UtcClock.h"
#include "engine/resources/ResourceStore.h"
#include "engine/scene/Scene.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace engine {

// Work the frame runs besides the components (input, UI events, physics,
// rendering), in the phase it belongs to.
class FrameSystem {
public:
    virtual ~FrameSystem() = default;
    virtual void Step(float scaledDt, float unscaledDt) = 0;
};

enum class FramePhase { Input, Ui, Physics, Render };

struct WorldDef {
    std::filesystem::path resourceRoot;
    std::uint64_t seed = 0;
    // Null: the system clock.
    std::unique_ptr<UtcClock> utcClock;
};

class World {
public:
    explicit World(WorldDef def);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The current World; throws when there is none. For start-up and the
    // first use of a single instance: a component reaches its World through
    // its scene (Component::GetWorld()), the engine never through this.
    static World& Current();
    static World* TryCurrent();

    Scene& GetScene() { return *scene; }
    FrameClock& Time() { return clock; }
    Scheduler& GetScheduler() { return scheduler; }
    MainThreadQueue& MainQueue() { return mainQueue; }
    ResourceStore& Resources() { return resources; }
    UtcClock& Utc() { return *utc; }
    Random& Rng() { return rng; }
    Application& App() { return app; }

    // Services by type: one instance each, owned by the World. Looked up
    // every frame by some components, so by a small index per type rather
    // than by hashing its type_info.
    template <typename T>
    T& SetService(std::unique_ptr<T> service)
    {
        T& ref = *service;
        const std::size_t slot = ServiceSlot<T>();
        if (slot >= services.size()) services.resize(slot + 1);
        services[slot] = std::shared_ptr<void>(std::move(service));
        serviceOrder.push_back(slot);
        return ref;
    }
    template <typename T>
    T* FindService() const
    {
        const std::size_t slot = ServiceSlot<T>();
        return slot < services.size() ? static_cast<T*>(services[slot].get()) : nullptr;
    }
    template <typename T>
    T& GetService() const
    {
        if (T* s = FindService<T>()) return *s;
        throw std::logic_error(std::string("World::GetService(): no service of type ") + typeid(T).name());
    }

    // Called when the World goes, after the scene, newest first: single
    // instances use it to clear their static pointer.
    void AtTeardown(std::function<void()> hook) { teardown.push_back(std::move(hook)); }

    void AddSystem(FramePhase phase, FrameSystem& system);
    void RemoveSystem(FrameSystem& system);

    // One frame that lasted unscaledDt real seconds: input and UI systems,
    // posted continuations, physics, component steps, due delayed calls,
    // rendering.
    void Step(float unscaledDt);
    // A frame of a paused app: nothing of the game moves, and the Render
    // phase shows it as it stands.
    void StepPaused();

private:
    void RunPhase(FramePhase phase, float scaledDt, float unscaledDt);

    std::unique_ptr<UtcClock> utc;
    ResourceStore resources;
    Random rng;
    Application app;
    FrameClock clock;
    Scheduler scheduler;
    MainThreadQueue mainQueue;
    // The index of each service type, handed out on first use (one program,
    // statically linked: one index per type).
    static std::size_t NextServiceSlot();
    template <typename T>
    static std::size_t ServiceSlot()
    {
        static const std::size_t slot = NextServiceSlot();
        return slot;
    }
    std::vector<std::shared_ptr<void>> services;
    std::vector<std::size_t> serviceOrder;
    std::vector<std::pair<FramePhase, FrameSystem*>> systems;
    std::vector<std::function<void()>> teardown;
    // Reset first in the destructor, while every service still exists.
    std::unique_ptr<Scene> scene;
};

} // namespace engine
