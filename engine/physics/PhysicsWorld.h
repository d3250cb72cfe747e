#pragma once
// The rigid-body world of a World (Bullet underneath), and its part of the
// frame. It runs in the World's Physics phase, before the components' steps:
//
//   1. the scaled frame time is added to an accumulator; every whole fixed
//      step in it (at most maxSubSteps per frame, the rest is dropped) is
//      simulated, so a time scale of 0 freezes physics;
//   2. before the first step, bodies follow their nodes: static and
//      kinematic bodies go where their nodes are, dynamic bodies whose node
//      was moved by code are placed there (keeping their velocity);
//   3. after each step the touching pairs are compared with the step before
//      (see CollisionHandler.h); after the last, dynamic bodies write their
//      pose to their nodes and the contact callbacks run.
//
// Collision layers are the nodes' layers (engine/scene/Layers.h): a body
// takes the layer of its node and two bodies collide when the matrix lets
// their layers collide (all pairs do by default).
//
// One per World, as a service: Install creates it and adds it to the
// Physics phase. Bodies and colliders join it when they are enabled; those
// enabled before it existed join at Install. A warm step allocates nothing.

#include "engine/core/Math.h"
#include "engine/world/World.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace engine {

class Collider;
class Node;
class RigidBody;

// What a ray met first.
struct RaycastHit {
    Vec3 point;
    // The hit face's outward normal, unit length.
    Vec3 normal;
    // The node of the body hit (the root of a static body).
    Node* node = nullptr;
    float distance = 0;
};

namespace physics_detail {
class BulletWorld;
} // namespace physics_detail

class PhysicsWorld : public FrameSystem {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The World's physics world, created and added to the Physics phase on
    // first call.
    static PhysicsWorld& Install(World& world);
    // The World's physics world, or null (also for a null World: a
    // component's FindWorld() on a scene of its own).
    static PhysicsWorld* Find(const World* world);

    // Seconds of game time per simulated step, and the most steps one frame
    // may run; at 60 frames a second every frame steps once.
    float fixedDeltaTime = 1.0f / 60;
    int maxSubSteps = 4;

    // m/s². Default (0, -9.81, 0).
    Vec3 Gravity() const;
    void SetGravity(Vec3 value);

    // The collision matrix: whether bodies on layers a and b (0..31) collide.
    void SetLayersCollide(int a, int b, bool collide);
    bool LayersCollide(int a, int b) const;

    // The frame's part: steps for the accumulated scaled time.
    void Step(float scaledDt, float unscaledDt) override;
    // One step of dt seconds now, whatever the accumulator holds.
    void Simulate(float dt);

    // The first solid body (triggers are passed through) on layer `layer`
    // that the ray from origin along direction (unit length) meets within
    // maxDistance, as the bodies stood after the last step. Allocates nothing
    // once warm.
    std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance, int layer);

    // Static bodies (floors, walls, triggers without a RigidBody) only ever
    // touch bodies with a RigidBody, so those farther than this from every
    // such body wait outside Bullet's world: a long track costs Bullet's step
    // what its floors near the car cost, and laying one puts in only those.
    // Contacts and rays come out as with every body in: a static body is put
    // in before a moving body can reach it, and a ray that leaves the ground
    // round the moving bodies also tests the bodies waiting. Metres;
    // infinity keeps every static body in.
    void SetStaticReach(float metres);
    float StaticReach() const;

    // Bodies in the world (static ones included, waiting or not) and steps
    // simulated so far.
    std::size_t BodyCount() const;
    // Bodies in Bullet's world now: BodyCount without the waiting statics.
    std::size_t SimulatedBodyCount() const;
    std::int64_t StepCount() const { return stepCount; }

    // Heap allocations made for Bullet in this process (all worlds; Bullet's
    // small blocks are recycled and count only when first taken), for tests
    // and benchmarks that check a warm step allocates nothing.
    static std::uint64_t BulletAllocationCount();
    // Wall time this world has spent inside Bullet's own step (collision
    // detection, solver, integration) while timing it was on, for benchmarks
    // that weigh what the engine and the game add around it. Off by default:
    // reading the clock is not free.
    double BulletStepSeconds() const;
    void TimeBulletSteps(bool on);

private:
    friend class Collider;
    friend class RigidBody;

    void RunSteps(int count, float dt);
    physics_detail::BulletWorld& Internal() { return *impl; }

    World& world;
    std::unique_ptr<physics_detail::BulletWorld> impl;
    double accumulator = 0;
    std::int64_t stepCount = 0;
};

} // namespace engine
