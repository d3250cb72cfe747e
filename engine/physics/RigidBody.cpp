/*
 * Keeps a body's settings and motion in its own fields and mirrors them into a Bullet object while
 * a physics world holds the body. Settings setters store the value first and then push the whole
 * set, so the fields still hold it when no body is live. Access to the Bullet object goes through
 * Live(), which may rebuild it. Velocity reads prefer Bullet's value and fall back to the field,
 * while pose reads prefer a pending move, then Bullet, then the node.
 */
#include "engine/physics/RigidBody.h"

#include "engine/physics/BulletMath.h"
#include "engine/physics/BulletWorld.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Node.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

namespace engine {

using physics_detail::Body;
using physics_detail::BodyKind;
using physics_detail::FromBt;
using physics_detail::ToBt;

namespace {

// Zeroes each component whose flag is set in c; the caller picks position or rotation flags. With
// only the x flag set, (3, 4, 5) becomes (0, 4, 5).
Vec3 Masked(Vec3 v, RigidBodyConstraints c, RigidBodyConstraints x, RigidBodyConstraints y, RigidBodyConstraints z)
{
    return {HasAll(c, x) ? 0.0f : v.x, HasAll(c, y) ? 0.0f : v.y, HasAll(c, z) ? 0.0f : v.z};
}

} // namespace

RigidBody::~RigidBody()
{
    if (world) world->Internal().Remove(*this);
}

void RigidBody::OnEnable()
{
    // A body that comes back into the world comes back awake, as one that
    // code moves does: while it was out, its node may have been put
    // anywhere (a car set on the start of a new track), and a body asleep
    // there would meet the floor under it only when it woke, as a contact
    // that began then rather than when it was placed.
    sleeping = false;
    // Null when there is no physics world yet; the fields then carry the state until the body
    // joins one.
    world = PhysicsWorld::Find(FindWorld());
    if (world) world->Internal().Add(*this);
}

void RigidBody::OnDisable()
{
    if (world) world->Internal().Remove(*this);
    // Cleared only after Remove, which needs it; from here Live() returns null and the destructor
    // skips a second removal.
    world = nullptr;
}

// Flush can replace the body, so fetch the pointer again for each operation instead of keeping it
// across calls.
Body* RigidBody::Live() const
{
    if (!world) return nullptr;
    world->Internal().Flush();
    return body;
}

void RigidBody::PushSettings()
{
    if (Body* b = Live()) world->Internal().ApplySettings(*b);
}

void RigidBody::SetMass(float kilograms)
{
    // Bullet takes a mass of 0 to mean a static body, so 0 or less becomes 1e-6.
    mass = std::max(kilograms, 1e-6f);
    PushSettings();
}

void RigidBody::SetDrag(float perSecond)
{
    drag = std::max(perSecond, 0.0f);
    PushSettings();
}

void RigidBody::SetAngularDrag(float perSecond)
{
    angularDrag = std::max(perSecond, 0.0f);
    PushSettings();
}

void RigidBody::SetUseGravity(bool value)
{
    useGravity = value;
    PushSettings();
}

void RigidBody::SetIsKinematic(bool value)
{
    // Without this return, setting true again would run the rest of the switch on a body that is
    // already kinematic.
    if (isKinematic == value) return;
    isKinematic = value;
    if (value) velocity = angularVelocity = Vec3{};
    PushSettings();
}

void RigidBody::SetCollisionDetection(CollisionDetectionMode mode)
{
    collisionDetection = mode;
    PushSettings();
}

void RigidBody::SetConstraints(RigidBodyConstraints value)
{
    constraints = value & RigidBodyConstraints::FreezeAll;
    velocity = Masked(velocity, constraints, RigidBodyConstraints::FreezePositionX, RigidBodyConstraints::FreezePositionY,
                      RigidBodyConstraints::FreezePositionZ);
    angularVelocity = Masked(angularVelocity, constraints, RigidBodyConstraints::FreezeRotationX,
                             RigidBodyConstraints::FreezeRotationY, RigidBodyConstraints::FreezeRotationZ);
    PushSettings();
}

void RigidBody::SetFreezeRotation(bool value)
{
    // Position flags survive both ways: clearing FreezePositionY | FreezeRotationX leaves
    // FreezePositionY.
    SetConstraints(value ? constraints | RigidBodyConstraints::FreezeRotation : constraints & ~RigidBodyConstraints::FreezeRotation);
}

Vec3 RigidBody::Velocity() const
{
    const Body* b = Live();
    return b ? FromBt(b->object->getLinearVelocity()) : velocity;
}

void RigidBody::SetVelocity(Vec3 v)
{
    v = Masked(v, constraints, RigidBodyConstraints::FreezePositionX, RigidBodyConstraints::FreezePositionY,
               RigidBodyConstraints::FreezePositionZ);
    if (isKinematic) return;
    velocity = v;
    if (Body* b = Live()) {
        b->object->setLinearVelocity(ToBt(v));
        // Bullet does not move a sleeping body, so a non-zero velocity has to wake it; setting
        // zero lets it sleep on.
        if (v.SqrLength() > 0) b->object->activate(true);
    }
}

Vec3 RigidBody::AngularVelocity() const
{
    const Body* b = Live();
    return b ? FromBt(b->object->getAngularVelocity()) : angularVelocity;
}

void RigidBody::SetAngularVelocity(Vec3 w)
{
    w = Masked(w, constraints, RigidBodyConstraints::FreezeRotationX, RigidBodyConstraints::FreezeRotationY,
               RigidBodyConstraints::FreezeRotationZ);
    if (isKinematic) return;
    angularVelocity = w;
    if (Body* b = Live()) {
        b->object->setAngularVelocity(ToBt(w));
        if (w.SqrLength() > 0) b->object->activate(true);
    }
}

Vec3 RigidBody::Position() const
{
    // A pending move is reported at once, so code that reads back after MovePosition sees the new
    // place before the step.
    if (hasTargetPosition) return targetPosition;
    // Bullet's origin is the centre of mass; the inverse offset leads back to the node. Unrotated,
    // with the centre 1 m above the node, a Bullet height of 5 gives 4.
    if (const Body* b = Live()) return FromBt((b->object->getWorldTransform() * b->offsetInverse).getOrigin());
    return GetNode().Position();
}

Quat RigidBody::Rotation() const
{
    if (hasTargetRotation) return targetRotation;
    if (const Body* b = Live()) return FromBt((b->object->getWorldTransform() * b->offsetInverse).getRotation());
    return GetNode().Rotation();
}

void RigidBody::MovePosition(Vec3 position)
{
    // Without a world no step would consume the target, so the node moves right away.
    if (!world) {
        GetNode().SetPosition(position);
        return;
    }
    targetPosition = position;
    hasTargetPosition = true;
}

void RigidBody::MoveRotation(Quat rotation)
{
    if (!world) {
        GetNode().SetRotation(rotation);
        return;
    }
    targetRotation = rotation.Normalized();
    hasTargetRotation = true;
}

void RigidBody::AddForce(Vec3 force, ForceMode mode)
{
    if (isKinematic) return;
    Body* b = Live();
    // Nothing is stored for later: a force on a body outside a world is dropped.
    if (!b) return;
    btRigidBody& o = *b->object;
    // Bullet divides by mass, so the two mass-independent modes multiply by it first:
    // VelocityChange of 3 on 2 kg is an impulse of 6, which adds 3 m/s.
    switch (mode) {
    case ForceMode::Force: o.applyCentralForce(ToBt(force)); break;
    case ForceMode::Acceleration: o.applyCentralForce(ToBt(force * mass)); break;
    case ForceMode::Impulse: o.applyCentralImpulse(ToBt(force)); break;
    case ForceMode::VelocityChange: o.applyCentralImpulse(ToBt(force * mass)); break;
    }
    o.activate(true);
}

void RigidBody::Sleep()
{
    sleeping = true;
    velocity = angularVelocity = Vec3{};
    if (Body* b = Live()) {
        b->object->setLinearVelocity(btVector3(0, 0, 0));
        b->object->setAngularVelocity(btVector3(0, 0, 0));
        // Forced, because the plain setter is ignored while the state is DISABLE_DEACTIVATION.
        b->object->forceActivationState(ISLAND_SLEEPING);
    }
}

void RigidBody::WakeUp()
{
    sleeping = false;
    if (Body* b = Live()) {
        b->object->forceActivationState(b->kind == BodyKind::Kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
        // Restarts the idle timer, or time already spent at rest would count towards the next
        // sleep.
        b->object->setDeactivationTime(0);
    }
}

bool RigidBody::IsSleeping() const
{
    // Bullet also puts resting bodies to sleep by itself, so its state outranks the field.
    if (const Body* b = Live()) return !b->object->isActive();
    return sleeping;
}

} // namespace engine
