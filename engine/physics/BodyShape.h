#pragma once
// Builds a body's Bullet shape from its colliders. Private to the physics
// module.

#include "engine/core/Math.h"

#include <vector>

namespace engine {
class Collider;
class Node;
} // namespace engine

namespace engine::physics_detail {

struct Body;

// Fills body.childShapes, body.compound, body.shape, body.offset(Inverse)
// and body.ccdRadius from body.colliders, placed relative to body.node.
// One collider: its shape directly, the body frame at the collider's place.
// Several: a compound; a dynamic body's frame sits at their volume-weighted
// centre so that it turns about its centre of mass. None: an empty shape.
void BuildShape(Body& body, bool centreOfMass);

// Product of the local scales from the node up to the root.
Vec3 WorldScale(const Node& node);

} // namespace engine::physics_detail
