/*
 * Scales the camera's orthographic size by the screen's height-to-width ratio over the design's,
 * starting from the size already on the camera, so a second pass would compound the first.
 */
#include "game/driving/CameraAdapt.h"

#include "engine/core/Log.h"
#include "engine/gui/UiSystem.h"
#include "engine/render/Camera.h"
#include "engine/world/ComponentRegistry.h"
#include "engine/scene/Node.h"

#include <stdexcept>

namespace game {

void CameraAdapt::ReadSettings(CameraAdapt& adapt, engine::ComponentEntry& entry)
{
    adapt.width = entry.Get<float>("width", adapt.width);
    adapt.height = entry.Get<float>("height", adapt.height);
}

void CameraAdapt::Awake()
{
    auto* cam = GetNode().GetComponent<engine::Camera>();
    if (!cam) throw std::logic_error("CameraAdapt::Awake(): node \"" + GetNode().Name() + "\" has no camera");
    // Without a UI system (a bare test World) the screen is the design size.
    engine::Vec2 screen{width, height};
    if (auto* ui = engine::UiSystem::Find(FindWorld())) screen = ui->ScreenSize();
    const float s = cam->orthographicSize;
    engine::log::Info("aa:{}", s);
    // Orthographic size measures height, so holding the width means scaling by shape: with the 640
    // x 1136 design, size 5 on a 1080 x 2340 screen becomes 5 * 2.167 / 1.775, about 6.1.
    const float adapted = s * (screen.y / screen.x) / (height / width);
    engine::log::Info("bb:{}", adapted);
    cam->orthographicSize = adapted;
}

} // namespace game
