#include "engine/physics/Collider.h"

#include "engine/physics/BulletWorld.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

Collider::~Collider()
{
    if (world) world->Internal().Remove(*this);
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
    world = PhysicsWorld::Find();
    if (world) world->Internal().Add(*this);
}

void Collider::OnDisable()
{
    if (world) world->Internal().Remove(*this);
    world = nullptr;
}

void Collider::ShapeChanged()
{
    if (world) world->Internal().Rebuild(*this);
}

} // namespace engine
