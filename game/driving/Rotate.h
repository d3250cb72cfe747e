#pragma once
// Spins a decorative object about the vertical axis at 100 degrees per
// second of game time.

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace game {

class Rotate : public engine::Component {
public:
    // Euler angles in degrees, taken from the node at its start.
    engine::Vec3 angle;

protected:
    void Start() override;
    void Update(float dt) override;
};

} // namespace game
