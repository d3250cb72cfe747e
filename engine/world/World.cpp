/*
 * Runs the frames and guards the lifetime of the one live World. The constructor claims a global
 * pointer that Current() reads and the destructor gives it back last, so Worlds can follow one
 * another but not overlap. Step advances the clock first, then hands scaled and real time through
 * the phases, with scene and scheduler between Physics and Render.
 */
#include "engine/world/World.h"

#include <algorithm>
#include <atomic>

namespace engine {
namespace {
World* current = nullptr;
} // namespace

World::World(WorldDef def)
    : utc(def.utcClock ? std::move(def.utcClock) : std::make_unique<SystemUtcClock>()),
      resources(std::move(def.resourceRoot)),
      rng(def.seed),
      scene(std::make_unique<Scene>(this))
{
    // Throwing here means ~World() does not run, so the living World stays current.
    if (current) throw std::logic_error("World::World(): another World is still alive");
    current = this;
    systems.reserve(16);
}

World::~World()
{
    // The scene goes first (its components may still use services and
    // single instances), then the single instances, then the services in
    // reverse order of arrival.
    scene.reset();
    for (auto it = teardown.rbegin(); it != teardown.rend(); ++it) (*it)();
    teardown.clear();
    // A type set twice has its slot listed twice; the second reset finds null and does nothing.
    for (auto it = serviceOrder.rbegin(); it != serviceOrder.rend(); ++it) services[*it].reset();
    current = nullptr;
}

World& World::Current()
{
    if (!current) throw std::logic_error("World::Current(): no World is alive");
    return *current;
}

World* World::TryCurrent() { return current; }

void World::AddSystem(FramePhase phase, FrameSystem& system)
{
    systems.emplace_back(phase, &system);
    // Stable, so systems of one phase keep the order they were added in.
    std::stable_sort(systems.begin(), systems.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

void World::RemoveSystem(FrameSystem& system)
{
    std::erase_if(systems, [&](const auto& s) { return s.second == &system; });
}

std::size_t World::NextServiceSlot()
{
    // Shared by all Worlds of the process, so a type keeps its index from one to the next.
    static std::atomic<std::size_t> next{0};
    return next++;
}

void World::RunPhase(FramePhase phase, float scaledDt, float unscaledDt)
{
    // By index: a system may add or remove systems while it steps.
    for (std::size_t i = 0; i < systems.size(); ++i)
        if (systems[i].first == phase) systems[i].second->Step(scaledDt, unscaledDt);
}

void World::Step(float unscaledDt)
{
    clock.Advance(unscaledDt);
    const float dt = clock.DeltaTime();
    RunPhase(FramePhase::Input, dt, unscaledDt);
    RunPhase(FramePhase::Ui, dt, unscaledDt);
    mainQueue.Drain();
    RunPhase(FramePhase::Physics, dt, unscaledDt);
    scene->Update(dt);
    scheduler.Advance(dt);
    scene->EndFrame();
    RunPhase(FramePhase::Render, dt, unscaledDt);
}

void World::StepPaused() { RunPhase(FramePhase::Render, 0, 0); }

} // namespace engine
