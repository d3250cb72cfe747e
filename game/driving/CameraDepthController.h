#pragma once
// Switches the depth picture of the camera on its node on or off, as the
// scene sets Enable, and always off when the component goes away.

#include "engine/scene/Component.h"

namespace engine {
class Camera;
class ComponentEntry;
}

namespace game {

class CameraDepthController : public engine::Component {
public:
    bool Enable = false;
    engine::Camera* cam = nullptr;

    // Template property "Enable".
    static void ReadSettings(CameraDepthController& controller, engine::ComponentEntry& entry);

protected:
    void Start() override;
    void Update(float dt) override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void SwitchOff();
};

} // namespace game
