#pragma once
// A box: size along each local axis, centred on Center(). A floor cell is a
// box of 10 x 1 x 10 with its top at the cell's height.

#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
public:
    BoxCollider() = default;
    explicit BoxCollider(Vec3 size, Vec3 center = {});

    Vec3 Size() const { return size; }
    void SetSize(Vec3 value);

private:
    std::unique_ptr<btCollisionShape> MakeShape(Vec3 worldScale) const override;
    float Volume(Vec3 worldScale) const override;
    std::vector<float> ShapeKey(Vec3 worldScale) const override;

    Vec3 size{1, 1, 1};
};

} // namespace engine
