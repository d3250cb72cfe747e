/*
 * Turns a body's colliders into the single shape Bullet sees, plus the offset from the node's
 * frame to that shape's. BulletWorld::Create multiplies the node's transform by the offset to
 * place the object, and WriteNodes uses offsetInverse to get back, so the two must change
 * together. A lone collider without a rigid body may share its shape through ShapeCache.
 */
#include "engine/physics/BodyShape.h"

#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/scene/Node.h"

#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {

// Multiplies axis by axis, ignoring rotations between the nodes, and drops signs: -3 under a
// parent of 2 gives 6, so a mirrored node has the size of an unmirrored one.
Vec3 WorldScale(const Node& node)
{
    Vec3 s = node.LocalScale();
    for (const Node* n = node.Parent(); n; n = n->Parent()) {
        const Vec3 p = n->LocalScale();
        s = {s.x * p.x, s.y * p.y, s.z * p.z};
    }
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

namespace {

// The collider's frame relative to the body's node, in world units.
btTransform ColliderFrame(const Node& owner, const Collider& collider, Vec3 scale)
{
    const Node& node = collider.GetNode();
    const Quat ownerRotation = owner.Rotation();
    const Quat inverse = ownerRotation.Inverse();
    const Quat rotation = &node == &owner ? Quat::Identity() : (inverse * node.Rotation()).Normalized();
    const Vec3 position = &node == &owner ? Vec3{} : inverse * (node.Position() - owner.Position());
    const Vec3 c = collider.Center();
    const Vec3 centre = position + rotation * Vec3{c.x * scale.x, c.y * scale.y, c.z * scale.z};
    return ToBt(centre, rotation);
}

} // namespace

std::shared_ptr<btCollisionShape> ShapeCache::Get(const Collider& collider, Vec3 worldScale)
{
    std::vector<float> key = collider.ShapeKey(worldScale);
    if (key.empty()) return collider.MakeShape(worldScale);
    // A new key and one whose last holder is gone both give a null lock(), so both are filled
    // below.
    std::weak_ptr<btCollisionShape>& slot = shapes[std::move(key)];
    if (auto shape = slot.lock()) return shape;
    std::shared_ptr<btCollisionShape> shape = collider.MakeShape(worldScale);
    slot = shape;
    return shape;
}

void BuildShape(Body& body, bool centreOfMass, ShapeCache* shared)
{
    body.childShapes.clear();
    body.compound.reset();
    body.shape = nullptr;
    body.offset.setIdentity();

    struct Part {
        btTransform frame;
        float volume;
    };
    std::vector<Part> parts;
    parts.reserve(body.colliders.size());
    const bool share = shared && !body.rigidBody && body.colliders.size() == 1;
    for (Collider* c : body.colliders) {
        const Vec3 scale = WorldScale(c->GetNode());
        // childShapes[i] and parts[i] belong to the same collider; the compound loop below relies
        // on it.
        body.childShapes.push_back(share ? shared->Get(*c, scale) : std::shared_ptr<btCollisionShape>(c->MakeShape(scale)));
        parts.push_back({ColliderFrame(*body.node, *c, scale), c->Volume(scale)});
    }

    if (parts.empty()) {
        body.childShapes.push_back(std::make_unique<btEmptyShape>());
        body.shape = body.childShapes.back().get();
    } else if (parts.size() == 1) {
        body.shape = body.childShapes.front().get();
        body.offset = parts.front().frame;
    } else {
        btVector3 centre(0, 0, 0);
        if (centreOfMass) {
            float total = 0;
            for (const Part& p : parts) {
                centre += p.frame.getOrigin() * p.volume;
                total += p.volume;
            }
            // Volumes 1 at x = 0 and 3 at x = 4 give 12 / 4 = 3, so the children sit at -3 and 1.
            // A total of zero leaves the centre at the node.
            centre = total > 0 ? centre / total : btVector3(0, 0, 0);
        }
        body.offset.setOrigin(centre);
        body.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(parts.size()));
        for (std::size_t i = 0; i < parts.size(); ++i) {
            btTransform local = parts[i].frame;
            local.setOrigin(local.getOrigin() - centre);
            body.compound->addChildShape(local, body.childShapes[i].get());
        }
        body.shape = body.compound.get();
    }
    body.offsetInverse = body.offset.inverse();
    // Park and Unpark compare this only for bodies of one collider, so the first one's scale is
    // enough.
    body.shapeScale = body.colliders.empty() ? Vec3{1, 1, 1} : WorldScale(body.colliders.front()->GetNode());

    btVector3 lo, hi;
    body.shape->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 extent = hi - lo;
    // Half the thinnest side: a 2 x 1 x 4 box gives 0.5. For continuous collision ApplySettings
    // takes it as the motion threshold and 0.9 of it as the swept sphere's radius.
    body.ccdRadius = std::max(0.0f, 0.5f * std::min({extent.x(), extent.y(), extent.z()}));
}

} // namespace engine::physics_detail
