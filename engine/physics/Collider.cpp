#include "engine/physics/Collider.h"

#include "engine/physics/BulletWorld.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

Collider::~Collider()
{
    if (world) world->Internal().Remove(*this);
    else if (parkedIn) parkedIn->Internal().Discard(*this);
}

void Collider::SetCenter(Vec3 value)
{
    if (center == value) return;
    center = value;
    ShapeChanged();
}

void Collider::SetIsTrigger(bool value)
{
    if (isTrigger == value) return;
    isTrigger = value;
    ShapeChanged();
}

RigidBody* Collider::AttachedRigidBody() const
{
    if (world) world->Internal().Flush();
    return body ? body->rigidBody : nullptr;
}

void Collider::OnEnable()
{
    world = PhysicsWorld::Find(FindWorld());
    if (parkedIn && parkedIn != world) parkedIn->Internal().Discard(*this);
    parkedIn = nullptr;
    if (world) world->Internal().Add(*this);
}

void Collider::OnDisable()
{
    // A pooled floor keeps its body while it waits: building one again
    // costs far more than putting it back into the world.
    if (world) {
        world->Internal().Park(*this);
        parkedIn = world;
    }
    world = nullptr;
}

void Collider::ShapeChanged()
{
    if (world) world->Internal().Rebuild(*this);
    // A body kept for this collider has the old shape.
    else if (parkedIn) {
        parkedIn->Internal().Discard(*this);
        parkedIn = nullptr;
    }
}

} // namespace engine
