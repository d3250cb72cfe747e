#pragma once
// Holds the car's shadow caster at one world orientation however the car
// turns or tilts, so the shadow always falls the same way.

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {
class ComponentEntry;
}

namespace game {

class ShadowCasterController : public engine::Component {
public:
    // The world rotation the caster keeps.
    engine::Quat rotp = engine::Quat::Identity();

    // Template property "rotp": Euler angles in degrees.
    static void ReadSettings(ShadowCasterController& caster, engine::ComponentEntry& entry);

protected:
    void Update(float dt) override;
};

} // namespace game
