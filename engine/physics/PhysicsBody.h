#pragma once
// One body of the Bullet world and what it is built from. Private to the
// physics module.

#include "engine/core/Math.h"

#include <LinearMath/btTransform.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class btCollisionShape;
class btCompoundShape;
class btRigidBody;

namespace engine {
class Collider;
class Node;
class RigidBody;
} // namespace engine

namespace engine::physics_detail {

enum class BodyKind : std::uint8_t { Static, Kinematic, Dynamic };

// The local transforms from a node up to the root. While none of them
// changes, the node's world pose has not changed either, and nobody needs to
// work it out (for 300 floor tiles that would cost more than Bullet's step).
struct NodeChain {
    struct Link {
        const Node* node = nullptr;
        Vec3 position;
        Quat rotation;
        Vec3 scale;
    };
    std::array<Link, 6> links{};
    // Links in use; -1: nothing recorded, or the node lies deeper than the
    // chain holds (then it always counts as changed).
    int length = -1;

    void Record(const Node* node);
    bool Unchanged(const Node* node) const;
    // One node's own transform against a link.
    static bool Same(const Link& link, const Node& node);
};

struct Body {
    Body();
    ~Body();
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;

    // Creation order: pairs and events are sorted by it, never by address,
    // so runs repeat exactly.
    std::uint32_t id = 0;
    // The node the body stands for: the RigidBody's node, the root of a
    // static body, or a trigger's own node.
    Node* node = nullptr;
    RigidBody* rigidBody = nullptr;
    // Set for a trigger body, which holds just this collider.
    Collider* trigger = nullptr;
    // In compound child order.
    std::vector<Collider*> colliders;

    // Shared with other static bodies of the same shape (see ShapeCache).
    std::vector<std::shared_ptr<btCollisionShape>> childShapes;
    std::unique_ptr<btCompoundShape> compound;
    btCollisionShape* shape = nullptr;
    std::unique_ptr<btRigidBody> object;
    // The body's frame in its node's frame (centre of mass, or the only
    // collider's place), and its inverse.
    btTransform offset = btTransform::getIdentity();
    btTransform offsetInverse = btTransform::getIdentity();
    // Half of the shape's smallest extent: the continuous-detection sweep.
    float ccdRadius = 0;
    // The world scale of its first collider's node when the shape was built.
    Vec3 shapeScale;

    // The node's world pose when body and node last agreed.
    Vec3 syncedPosition;
    Quat syncedRotation;
    // The node's chain when body and node last agreed (see NodeChain).
    NodeChain chain;
    int layer = 0;
    BodyKind kind = BodyKind::Static;
    bool alive = true;
    bool inWorld = false;
    // Placed by MovePosition/MoveRotation: the node takes the pose after
    // the step, even when the body is not dynamic.
    bool pendingWrite = false;

    // A static body's world bounds where it was last placed, and a moving
    // body's reach: the radius round its frame's origin that holds its shape
    // however it turns (see BulletWorld's static reach).
    btVector3 boundsMin{0, 0, 0};
    btVector3 boundsMax{0, 0, 0};
    float radius = 0;

    // Static for a collider with no RigidBody above it, even when the body
    // is a trigger (which Bullet moves as a kinematic object).
    BodyKind LogicalKind() const;
    bool IsTrigger() const { return trigger != nullptr; }
    // The collider holding the contact child index Bullet reports.
    Collider* ColliderAt(int childIndex) const;
};

} // namespace engine::physics_detail
