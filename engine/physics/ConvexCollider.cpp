#include "engine/physics/ConvexCollider.h"

#include "engine/physics/BulletMath.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace engine {
namespace {

constexpr float kFlat = 1e-4f;

// Whether the points span a volume: the farthest point from the first, the
// farthest from that line, the farthest from that plane.
bool SpansVolume(const std::vector<Vec3>& p)
{
    if (p.size() < 4) return false;
    std::size_t b = 0;
    for (std::size_t i = 1; i < p.size(); ++i)
        if ((p[i] - p[0]).SqrLength() > (p[b] - p[0]).SqrLength()) b = i;
    const Vec3 axis = (p[b] - p[0]).Normalized();
    if (axis.SqrLength() == 0) return false;
    std::size_t c = 0;
    float best = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const float d = Cross(axis, p[i] - p[0]).Length();
        if (d > best) best = d, c = i;
    }
    if (best < kFlat) return false;
    const Vec3 normal = Cross(axis, p[c] - p[0]).Normalized();
    for (const Vec3& q : p)
        if (std::fabs(Dot(normal, q - p[0])) >= kFlat) return true;
    return false;
}

} // namespace

ConvexCollider::ConvexCollider(std::vector<Vec3> points_, Vec3 center_)
{
    SetPoints(std::move(points_));
    SetCenter(center_);
}

void ConvexCollider::SetPoints(std::vector<Vec3> value)
{
    if (!SpansVolume(value))
        throw std::invalid_argument("ConvexCollider::SetPoints(): " + std::to_string(value.size()) +
                                    " points do not span a volume (need at least four, not all in one plane)");
    points = std::move(value);
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> ConvexCollider::MakeShape(Vec3 s) const
{
    if (points.empty()) return std::make_unique<btEmptyShape>();
    auto shape = std::make_unique<btConvexHullShape>();
    for (const Vec3& p : points) shape->addPoint(btVector3(p.x * s.x, p.y * s.y, p.z * s.z), false);
    shape->recalcLocalAabb();
    shape->optimizeConvexHull();
    // Contacts are clipped against the hull's faces, which lie exactly on
    // the points: a ramp meets the flat floors before and after it without a
    // step (the margin only rounds the normal at edges).
    shape->initializePolyhedralFeatures();
    return shape;
}

std::vector<float> ConvexCollider::ShapeKey(Vec3 s) const
{
    std::vector<float> key{2, static_cast<float>(points.size())};
    key.reserve(2 + 3 * points.size());
    for (const Vec3& p : points) key.insert(key.end(), {p.x * s.x, p.y * s.y, p.z * s.z});
    return key;
}

float ConvexCollider::Volume(Vec3 s) const
{
    if (points.empty()) return 0;
    Vec3 lo = points.front(), hi = points.front();
    for (const Vec3& p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    return (hi.x - lo.x) * s.x * (hi.y - lo.y) * s.y * (hi.z - lo.z) * s.z;
}

} // namespace engine
