/*
 * Copies Enable into the camera's depth texture mode at every update, so a changed flag takes hold
 * on the next one, while disabling or destroying the component resets the mode.
 */
#include "game/driving/CameraDepthController.h"

#include "engine/render/Camera.h"
#include "engine/world/ComponentRegistry.h"
#include "engine/scene/Node.h"

namespace game {

void CameraDepthController::ReadSettings(CameraDepthController& controller, engine::ComponentEntry& entry)
{
    controller.Enable = entry.Get<bool>("Enable", controller.Enable);
}

void CameraDepthController::Start() { cam = GetNode().GetComponent<engine::Camera>(); }

void CameraDepthController::Update(float)
{
    // Retried while the pointer is null, so a camera added after Start is still found.
    if (!cam) cam = GetNode().GetComponent<engine::Camera>();
    if (!cam) return;
    cam->depthTextureMode = Enable ? engine::DepthTextureMode::Depth : engine::DepthTextureMode::None;
}

void CameraDepthController::OnDisable() { SwitchOff(); }

void CameraDepthController::OnDestroy() { SwitchOff(); }

void CameraDepthController::SwitchOff()
{
    if (cam) cam->depthTextureMode = engine::DepthTextureMode::None;
}

} // namespace game
