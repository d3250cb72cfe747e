/*
 * Tells how a body counts for the pair rules, which collider a contact child index means, and
 * whether a node's chain of transforms still matches its record. Record and Unchanged walk the
 * same way, from the node up to the root.
 */
#include "engine/physics/PhysicsBody.h"

#include "engine/physics/RigidBody.h"
#include "engine/scene/Node.h"

#include <btBulletDynamicsCommon.h>

namespace engine::physics_detail {

BodyKind Body::LogicalKind() const
{
    if (!rigidBody) return BodyKind::Static;
    return rigidBody->IsKinematic() ? BodyKind::Kinematic : BodyKind::Dynamic;
}

Collider* Body::ColliderAt(int childIndex) const
{
    // With a single candidate the index is ignored, so even -1 finds it.
    if (trigger) return trigger;
    if (colliders.empty()) return nullptr;
    if (colliders.size() == 1) return colliders.front();
    return childIndex >= 0 && static_cast<std::size_t>(childIndex) < colliders.size() ? colliders[static_cast<std::size_t>(childIndex)]
                                                                                         : nullptr;
}

Body::Body() = default;
Body::~Body() = default;

bool NodeChain::Same(const Link& l, const Node& n)
{
    const Vec3 p = n.LocalPosition(), s = n.LocalScale();
    const Quat q = n.LocalRotation();
    // Exact comparison: the smallest move counts as a change, and the node pointer catches a new
    // parent.
    return l.node == &n && l.position == p && l.scale == s && l.rotation.x == q.x && l.rotation.y == q.y &&
           l.rotation.z == q.z && l.rotation.w == q.w;
}

void NodeChain::Record(const Node* node)
{
    int i = 0;
    for (const Node* n = node; n; n = n->Parent(), ++i) {
        if (i == static_cast<int>(links.size())) {
            // A seventh node does not fit the six links.
            length = -1;
            return;
        }
        links[static_cast<std::size_t>(i)] = {n, n->LocalPosition(), n->LocalRotation(), n->LocalScale()};
    }
    length = i;
}

bool NodeChain::Unchanged(const Node* node) const
{
    if (length < 0) return false;
    int i = 0;
    for (const Node* n = node; n; n = n->Parent(), ++i)
        if (i >= length || !Same(links[static_cast<std::size_t>(i)], *n)) return false;
    // A chain that has become shorter matches link by link, yet it must count as changed.
    return i == length;
}

} // namespace engine::physics_detail
