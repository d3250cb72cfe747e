#pragma once
// Builds a body's Bullet shape from its colliders. Private to the physics
// module.

#include "engine/core/Math.h"

#include <map>
#include <memory>
#include <vector>

class btCollisionShape;

namespace engine {
class Collider;
class Node;
} // namespace engine

namespace engine::physics_detail {

struct Body;
class ShapeCache;

// Fills body.childShapes, body.compound, body.shape, body.offset(Inverse)
// and body.ccdRadius from body.colliders, placed relative to body.node.
// One collider: its shape directly, the body frame at the collider's place.
// Several: a compound; a dynamic body's frame sits at their volume-weighted
// centre so that it turns about its centre of mass. None: an empty shape.
// A static body of one collider takes its shape from `shared` when given:
// floors of one kind then share one shape, whose faces are worked out once.
void BuildShape(Body& body, bool centreOfMass, ShapeCache* shared);

// Shapes in use by static bodies, by the collider's ShapeKey. A shape lives
// while a body holds it.
class ShapeCache {
public:
    std::shared_ptr<btCollisionShape> Get(const Collider& collider, Vec3 worldScale);

private:
    std::map<std::vector<float>, std::weak_ptr<btCollisionShape>> shapes;
};

// Product of the local scales from the node up to the root.
Vec3 WorldScale(const Node& node);

} // namespace engine::physics_detail
