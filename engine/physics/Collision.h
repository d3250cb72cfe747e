#pragma once
// What a contact callback is told about the other object of a pair.

#include "engine/core/Math.h"

namespace engine {

class Collider;
class Node;
class RigidBody;

struct Collision {
    // The other body's node: the node of its RigidBody, or for a collider
    // without one the root of its static body. Null in an exit reported
    // because the other object was disabled or destroyed.
    Node* other = nullptr;
    // The other body's RigidBody; null for a static body.
    RigidBody* otherBody = nullptr;
    // The other collider touched (for several colliders, the one holding
    // the deepest point). Null when the other object is gone.
    Collider* otherCollider = nullptr;
    // Deepest contact in world space, and the contact normal pointing from
    // the other object towards this one (up for a car on a floor). Zero in
    // exits.
    Vec3 point;
    Vec3 normal;
};

} // namespace engine
