/*
 * Connects the Bullet world to the engine's frame: it registers as a system of the physics phase,
 * turns frame time into fixed steps and forwards settings and queries to the implementation. Step
 * and Simulate both end in RunSteps, which fixes the order of work around the Bullet steps.
 * Raycasts and body counts flush the implementation first, as RunSteps does.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/physics/BulletAllocator.h"
#include "engine/physics/BulletWorld.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"

#include <vector>

namespace engine {

PhysicsWorld::PhysicsWorld(World& w) : world(w), impl(std::make_unique<physics_detail::BulletWorld>())
{
    world.AddSystem(FramePhase::Physics, *this);
}

PhysicsWorld::~PhysicsWorld()
{
    // Leaves the frame loop before anything is taken apart. The lists below are still valid, since
    // impl is destroyed only after this body has run.
    world.RemoveSystem(*this);
    // Components normally leave with the scene first; any still here keep
    // their settings and forget this world.
    for (RigidBody* rb : impl->RigidBodies()) rb->world = nullptr;
    for (Collider* c : impl->Colliders()) c->world = nullptr;
    for (Collider* c : impl->ParkedColliders()) c->parkedIn = nullptr;
}

// Can be called repeatedly: a second call returns the service already there and adds nothing.
PhysicsWorld& PhysicsWorld::Install(World& world)
{
    if (auto* physics = world.FindService<PhysicsWorld>()) return *physics;
    PhysicsWorld& physics = world.SetService(std::make_unique<PhysicsWorld>(world));
    // Bodies and colliders enabled before the physics world existed.
    std::vector<RigidBody*> bodies;
    std::vector<Collider*> colliders;
    for (std::size_t i = 0; i < world.GetScene().RootCount(); ++i) {
        world.GetScene().Root(i)->GetComponentsInChildren(bodies);
        world.GetScene().Root(i)->GetComponentsInChildren(colliders);
    }
    for (RigidBody* rb : bodies)
        if (rb->IsActiveAndEnabled() && !rb->world) {
            rb->world = &physics;
            physics.impl->Add(*rb);
        }
    // The null test on the world pointer skips colliders that are already attached, so none is
    // added twice.
    for (Collider* c : colliders)
        if (c->IsActiveAndEnabled() && !c->world) {
            c->world = &physics;
            physics.impl->Add(*c);
        }
    return physics;
}

// Null when there is no world or when none was installed in it.
PhysicsWorld* PhysicsWorld::Find(const World* world) { return world ? world->FindService<PhysicsWorld>() : nullptr; }

Vec3 PhysicsWorld::Gravity() const { return impl->Gravity(); }
void PhysicsWorld::SetGravity(Vec3 value) { impl->SetGravity(value); }
void PhysicsWorld::SetLayersCollide(int a, int b, bool collide) { impl->SetLayersCollide(a, b, collide); }
bool PhysicsWorld::LayersCollide(int a, int b) const { return impl->LayersCollide(a, b); }

std::optional<RaycastHit> PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, int layer)
{
    impl->Flush();
    return impl->Raycast(origin, direction, maxDistance, layer);
}

std::size_t PhysicsWorld::BodyCount() const
{
    impl->Flush();
    return impl->BodyCount();
}

std::size_t PhysicsWorld::SimulatedBodyCount() const
{
    impl->Flush();
    return impl->SimulatedCount();
}

void PhysicsWorld::SetStaticReach(float metres) { impl->SetStaticReach(metres); }

float PhysicsWorld::StaticReach() const { return impl->StaticReach(); }

std::uint64_t PhysicsWorld::BulletAllocationCount() { return physics_detail::HeapAllocationCount(); }

double PhysicsWorld::BulletStepSeconds() const { return impl->BulletSeconds(); }

void PhysicsWorld::TimeBulletSteps(bool on) { impl->TimeBullet(on); }

void PhysicsWorld::Step(float scaledDt, float /*unscaledDt*/)
{
    // A zero, negative or NaN time runs nothing and leaves the accumulator alone, so a paused game
    // keeps its fraction of a step.
    if (!(scaledDt > 0) || !(fixedDeltaTime > 0)) return;
    accumulator += scaledDt;
    // A frame of exactly one fixed step must run exactly one, whatever the
    // float rounding of the two.
    const double step = fixedDeltaTime;
    // With a step of 0.02 the slack is 0.000002: an accumulated 0.019999 still runs one step and
    // leaves -0.000001.
    const double slack = step * 1e-4;
    int count = 0;
    while (accumulator + slack >= step && count < maxSubSteps) {
        accumulator -= step;
        ++count;
    }
    // Behind by more than maxSubSteps: drop the rest rather than catch up.
    if (accumulator + slack >= step) accumulator = 0;
    // The slack can leave a tiny debt, which is cleared so that it cannot add up over frames.
    if (accumulator < 0) accumulator = 0;
    RunSteps(count, fixedDeltaTime);
}

// Runs one step of exactly dt at once, past the accumulator, so the time left over from frames
// stays as it was.
void PhysicsWorld::Simulate(float dt)
{
    if (dt > 0) RunSteps(1, dt);
}

// Nodes are followed once for the whole batch, with its total time: three steps of 0.02 pass 0.06.
// Nodes are written before the events go out, so handlers run after the poses of the last step
// have been passed on. A count of 0 delivers nothing either; waiting events stay until a batch
// runs.
void PhysicsWorld::RunSteps(int count, float dt)
{
    if (count <= 0) return;
    impl->Flush();
    impl->FollowNodes(world.GetScene(), static_cast<float>(count) * dt);
    for (int i = 0; i < count; ++i) impl->StepOnce(dt);
    stepCount += count;
    impl->WriteNodes();
    impl->Deliver();
}

} // namespace engine
