#include "game/driving/CameraController.h"

#include "engine/scene/Node.h"

#include <algorithm>

namespace game {

void CameraController::SetPlayer(engine::Node& tf)
{
    engine::Node& self = GetNode();
    if (!init) {
        offset = tf.Position() - self.Position();
        init = true;
    }
    player = &tf;
    self.SetPosition(tf.Position() - offset);
    isShow = true;
}

void CameraController::Update(float dt)
{
    if (!isShow || !player) return;
    engine::Node& self = GetNode();
    // A tenth of a second or longer lands on the target at once.
    const float t = std::min(dt * 10.0f, 1.0f);
    self.SetPosition(engine::Lerp(self.Position(), player->Position() - offset, t));
}

} // namespace game
