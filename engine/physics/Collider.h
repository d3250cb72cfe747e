#pragma once
// Base of the collider components. A collider gives its node a shape in the
// physics world; which body it belongs to depends on the nodes above it:
//
// - The nearest RigidBody on the collider's node or an ancestor owns it: the
//   body moves as one, every collider below it joins its compound shape.
// - With no RigidBody above, the collider is part of a static body rooted at
//   the topmost node of its branch that carries a collider. A floor piece
//   with a box on its root and more boxes on children is one static body,
//   and contacts name the floor's root node.
// - A trigger collider is a body of its own that follows its node, reports
//   trigger callbacks and never pushes anything.
//
// Shapes are sized with the node's world scale when the body is built.
// Colliders find their body when they are enabled; after reparenting a node,
// disable and enable it again for the bodies to follow.

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

#include <memory>
#include <vector>

class btCollisionShape;

namespace engine {

class PhysicsWorld;
class RigidBody;

namespace physics_detail {
class BulletWorld;
struct Body;
class ShapeCache;
void BuildShape(Body& body, bool centreOfMass, ShapeCache* shared);
} // namespace physics_detail

class Collider : public Component {
public:
    ~Collider() override;

    // Centre of the shape in the node's local space, before scaling.
    Vec3 Center() const { return center; }
    void SetCenter(Vec3 value);
    bool IsTrigger() const { return isTrigger; }
    void SetIsTrigger(bool value);
    // The RigidBody this collider moves with; null for static ones and while
    // the collider is not in a physics world.
    RigidBody* AttachedRigidBody() const;

protected:
    Collider() = default;
    void OnEnable() override;
    void OnDisable() override;
    // Size or form changed: the body is rebuilt before the next step.
    void ShapeChanged();

private:
    friend class PhysicsWorld;
    friend class physics_detail::BulletWorld;
    friend class physics_detail::ShapeCache;
    friend void physics_detail::BuildShape(physics_detail::Body& body, bool centreOfMass,
                                           physics_detail::ShapeCache* shared);

    // The shape in the collider's own frame, centred on its origin (the
    // builder adds the centre), with the node's world scale applied.
    virtual std::unique_ptr<btCollisionShape> MakeShape(Vec3 worldScale) const = 0;
    // Volume with that scale, for the centre of mass of several colliders.
    virtual float Volume(Vec3 worldScale) const = 0;
    // Numbers that tell the shape MakeShape would make with that scale from
    // any other collider's (kind first); static bodies of equal keys share
    // one shape. Empty: never shared.
    virtual std::vector<float> ShapeKey(Vec3 /*worldScale*/) const { return {}; }

    PhysicsWorld* world = nullptr;
    // While disabled: the world that keeps this collider's body for when it
    // is enabled again (see BulletWorld::Park).
    PhysicsWorld* parkedIn = nullptr;
    physics_detail::Body* body = nullptr;
    Vec3 center;
    bool isTrigger = false;
};

} // namespace engine
