#pragma once
// A body simulated by the physics world: gravity, contacts, drag. It owns
// the colliders on its node and below it (see Collider.h).
//
// Three kinds:
// - dynamic (the default): simulated; after every step the world writes its
//   pose to the node. Code may still move the node (or call MovePosition):
//   the body is then placed there at the next step, keeping its velocity, and
//   goes on falling and colliding from the new place. That is how the car
//   drives: its controller moves the node each frame and the body adds
//   gravity and contacts on top. A placed body does not sweep for continuous
//   detection, only its own motion does.
// - kinematic (SetIsKinematic(true)): follows its node (or MovePosition),
//   pushes dynamic bodies, is not pushed, has no contacts with static ones.
// - a collider without any RigidBody above it is static.
//
// Units: metres, kilograms, seconds; angular velocity in radians per second.
// Settings apply at once; a body that is not in a physics world (no world
// installed, component disabled) keeps them until it joins one.

#include "engine/core/Math.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/scene/Component.h"

namespace engine {

class PhysicsWorld;

namespace physics_detail {
class BulletWorld;
struct Body;
} // namespace physics_detail

class RigidBody : public Component {
public:
    RigidBody() = default;
    ~RigidBody() override;

    // Kilograms, more than 0. Default 1.
    float Mass() const { return mass; }
    void SetMass(float kilograms);
    // Linear damping in 1/s: without other forces the velocity falls as
    // exp(-drag * t). Default 0.
    float Drag() const { return drag; }
    void SetDrag(float perSecond);
    // The same for the angular velocity. Default 0.05.
    float AngularDrag() const { return angularDrag; }
    void SetAngularDrag(float perSecond);
    bool UseGravity() const { return useGravity; }
    void SetUseGravity(bool value);

    // Switching to kinematic stops the body: its velocities become zero.
    // Switching back leaves it at rest where it is, so kinematic-then-dynamic
    // in one go clears a falling body's speed.
    bool IsKinematic() const { return isKinematic; }
    void SetIsKinematic(bool value);

    CollisionDetectionMode CollisionDetection() const { return collisionDetection; }
    void SetCollisionDetection(CollisionDetectionMode mode);

    RigidBodyConstraints Constraints() const { return constraints; }
    void SetConstraints(RigidBodyConstraints value);
    // The general rotation freeze. True freezes rotation about all three
    // axes; false clears every rotation freeze, whichever were set one by
    // one (position freezes stay). Reads true only when all three are set.
    bool FreezeRotation() const { return HasAll(constraints, RigidBodyConstraints::FreezeRotation); }
    void SetFreezeRotation(bool value);

    // Velocity of the body's centre of mass. Components along frozen
    // position axes are dropped.
    Vec3 Velocity() const;
    void SetVelocity(Vec3 metresPerSecond);
    Vec3 AngularVelocity() const;
    void SetAngularVelocity(Vec3 radiansPerSecond);

    // The body's pose as the physics world has it (the node's, after a step).
    Vec3 Position() const;
    Quat Rotation() const;
    // Places the body at the next step (kinematic: moves it there, pushing
    // what is in the way; dynamic: puts it there, keeping its velocity). The
    // node follows after that step.
    void MovePosition(Vec3 position);
    void MoveRotation(Quat rotation);

    // Applied during the next fixed step; wakes the body. Ignored while
    // kinematic.
    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);

    // A sleeping body is not simulated until something touches it, code
    // moves its node, or WakeUp. Sleep also stops it. Disabling the body
    // (or deactivating its node) forgets the sleep: it is enabled awake.
    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    friend class physics_detail::BulletWorld;

    // The body in the world, rebuilt first if colliders changed; null when
    // there is none.
    physics_detail::Body* Live() const;
    void PushSettings();

    PhysicsWorld* world = nullptr;
    physics_detail::Body* body = nullptr;

    float mass = 1;
    float drag = 0;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    CollisionDetectionMode collisionDetection = CollisionDetectionMode::Discrete;
    RigidBodyConstraints constraints = RigidBodyConstraints::None;

    // Kept while the body is not in a world.
    Vec3 velocity;
    Vec3 angularVelocity;
    bool sleeping = false;

    // MovePosition / MoveRotation waiting for the next step.
    Vec3 targetPosition;
    Quat targetRotation;
    bool hasTargetPosition = false;
    bool hasTargetRotation = false;
};

} // namespace engine
