#include "engine/physics/BoxCollider.h"

#include "engine/physics/BulletMath.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Bullet wants some thickness; a flat box still collides.
constexpr float kMinHalfExtent = 0.005f;

Vec3 HalfExtents(Vec3 size, Vec3 scale)
{
    return {std::max(kMinHalfExtent, std::fabs(size.x * scale.x) * 0.5f), std::max(kMinHalfExtent, std::fabs(size.y * scale.y) * 0.5f),
            std::max(kMinHalfExtent, std::fabs(size.z * scale.z) * 0.5f)};
}

} // namespace

BoxCollider::BoxCollider(Vec3 size_, Vec3 center_) : size(size_) { SetCenter(center_); }

void BoxCollider::SetSize(Vec3 value)
{
    if (size == value) return;
    size = value;
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::MakeShape(Vec3 worldScale) const
{
    // The margin lies inside the half extents, so the box keeps its size.
    // With its faces known, contacts against other boxes are clipped face
    // to face (several points, each step) along the normal the rounded
    // margin gives: a box pushed over the seam of two flush tiles slides on
    // instead of catching the next tile's edge.
    auto box = std::make_unique<btBoxShape>(physics_detail::ToBt(HalfExtents(size, worldScale)));
    box->initializePolyhedralFeatures();
    return box;
}

std::vector<float> BoxCollider::ShapeKey(Vec3 worldScale) const
{
    const Vec3 h = HalfExtents(size, worldScale);
    return {1, h.x, h.y, h.z};
}

float BoxCollider::Volume(Vec3 worldScale) const
{
    const Vec3 h = HalfExtents(size, worldScale);
    return 8 * h.x * h.y * h.z;
}

} // namespace engine
