#pragma once
// Holds the car's shadow caster at one world orientation however the car
// turns or tilts, so the shadow always falls the same way. Its "blob", the
// soft dark disc on the ground under the car, lies on the ground, which
// under a car on a ramp slopes as the car does: a level disc would sink
// into the slope uphill and hang in the air downhill.

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/NodeHandle.h"

namespace engine {
class ComponentEntry;
class Node;
} // namespace engine

namespace game {

class ShadowCasterController : public engine::Component {
public:
    // The world rotation the caster keeps.
    engine::Quat rotp = engine::Quat::Identity();

    // Template property "rotp": Euler angles in degrees.
    static void ReadSettings(ShadowCasterController& caster, engine::ComponentEntry& entry);

protected:
    void Start() override;
    void Update(float dt) override;

private:
    engine::NodeHandle blob;
    // The blob's world rotation as last set, so a car that keeps its
    // rotation costs no transform write.
    engine::Quat blobRotation = engine::Quat::Identity();
    bool blobPlaced = false;
};

} // namespace game
