// One race car over a track of flush floor tiles: the cost of one physics
// step (following the node the car's code moved, Bullet's step, contact
// begin/end, the pose written back), median and 99th percentile, with the
// heap allocations the steps make (there should be none: operator new is
// counted by the bench program, Bullet's heap blocks by the physics world).
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CollisionHandler.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Layers.h"
#include "engine/world/World.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace bench {
// Counted by the program's one operator new (UiBench.cpp).
extern std::atomic<long long> allocations;
} // namespace bench

namespace {

using namespace engine;

struct FloorCounter : Component, CollisionHandler {
    long begins = 0;
    void OnCollisionEnter(const Collision&) override { ++begins; }
};

// Args: tiles, continuous detection (0/1).
void BM_PhysicsCarOverTiles(benchmark::State& state)
{
    const int tiles = static_cast<int>(state.range(0));
    WorldDef def;
    def.resourceRoot = DG_RES_DIR;
    World world(std::move(def));
    PhysicsWorld& physics = PhysicsWorld::Install(world);
    Node& roads = world.GetScene().CreateNode("roads");
    for (int i = 0; i < tiles; ++i) {
        Node* t = roads.CreateChild("road_1_R");
        t->SetLayer(Layers::Floor);
        t->SetPosition({0, 0, -10.0f * static_cast<float>(i)});
        t->AddComponent<BoxCollider>(Vec3{10, 1, 10}, Vec3{0, -0.5f, 0});
    }
    Node& car = world.GetScene().CreateNode("car");
    const Vec3 start{0, 0.02f, 3};
    car.SetPosition(start);
    car.SetEulerAngles({0, 180, 0});
    car.AddComponent<BoxCollider>(Vec3{1.6f, 0.8f, 3.2f}, Vec3{0, 0.4f, 0});
    auto& rb = car.AddComponent<RigidBody>();
    // The race car's set-up.
    rb.SetDrag(0);
    rb.SetAngularDrag(0);
    rb.SetCollisionDetection(state.range(1) ? CollisionDetectionMode::ContinuousDynamic : CollisionDetectionMode::Discrete);
    rb.SetConstraints(RigidBodyConstraints::FreezeRotationY);
    rb.SetMass(5);
    rb.SetFreezeRotation(false);
    auto& counter = car.AddComponent<FloorCounter>();

    const float dt = 1.0f / 60;
    const float speed = 20;
    auto drive = [&] {
        if (car.Position().z < -10.0f * static_cast<float>(tiles - 3) || car.Position().y < -1) {
            // Back to the start, as a respawn does.
            car.SetPosition(start);
            car.SetEulerAngles({0, 180, 0});
            rb.SetIsKinematic(true);
            rb.SetIsKinematic(false);
        }
        car.SetPosition(car.Position() + car.Forward() * (speed * dt));
    };
    for (int i = 0; i < 120; ++i) {
        physics.Step(dt, dt);
        drive();
    }

    std::vector<double> micros;
    micros.reserve(1 << 20);
    const long long heapBefore = bench::allocations.load();
    const auto bulletBefore = PhysicsWorld::BulletAllocationCount();
    const long beginsBefore = counter.begins;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        physics.Step(dt, dt);
        const auto t1 = std::chrono::steady_clock::now();
        if (micros.size() < micros.capacity()) micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        state.PauseTiming();
        drive();
        state.ResumeTiming();
    }
    const auto steps = static_cast<double>(state.iterations());
    state.counters["allocs/step"] = static_cast<double>(bench::allocations.load() - heapBefore) / steps;
    state.counters["bullet allocs/step"] = static_cast<double>(PhysicsWorld::BulletAllocationCount() - bulletBefore) / steps;
    state.counters["tiles touched"] = static_cast<double>(counter.begins - beginsBefore);
    if (!micros.empty()) {
        std::sort(micros.begin(), micros.end());
        state.counters["median us"] = micros[micros.size() / 2];
        state.counters["p99 us"] = micros[micros.size() * 99 / 100];
    }
}
BENCHMARK(BM_PhysicsCarOverTiles)->Args({300, 1})->Args({300, 0})->Args({120, 1})->Iterations(20000);

} // namespace
