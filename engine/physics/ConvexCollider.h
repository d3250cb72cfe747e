#pragma once
// The convex hull of a set of points in the node's local space (offset by
// Center()): ramps and wedges. A ramp that climbs 2.5 over a 10-unit cell
// along -Z, 1 thick, its low edge flush with a floor whose top is at 0 (the
// cell spanning -10..0 in x and z):
//   (-10,-1,0) (0,-1,0) (-10,0,0) (0,0,0) (-10,-1,-10) (0,-1,-10) (-10,2.5,-10) (0,2.5,-10)
// Contacts lie on the hull's faces through the given points, so a ramp meets
// the floors before and after it without a step.

#include "engine/physics/Collider.h"

#include <vector>

namespace engine {

class ConvexCollider : public Collider {
public:
    ConvexCollider() = default;
    explicit ConvexCollider(std::vector<Vec3> points, Vec3 center = {});

    const std::vector<Vec3>& Points() const { return points; }
    // At least four points not all in one plane; throws std::invalid_argument
    // otherwise.
    void SetPoints(std::vector<Vec3> value);

private:
    std::unique_ptr<btCollisionShape> MakeShape(Vec3 worldScale) const override;
    float Volume(Vec3 worldScale) const override;
    std::vector<float> ShapeKey(Vec3 worldScale) const override;

    std::vector<Vec3> points;
};

} // namespace engine
