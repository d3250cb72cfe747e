#include "game/driving/CameraController.h"

#include "engine/render/Camera.h"
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace game {
namespace {

// The lens pulls back over this share of the kick, then eases home.
constexpr float kKickAttack = 0.18f;
// Shudders per second; the shudder dies out over the kick.
constexpr float kShakeHertz = 19.0f;

// 0 at both ends of the kick, 1 at its peak.
float KickEnvelope(float u)
{
    if (u < kKickAttack) return std::sin(u / kKickAttack * std::numbers::pi_v<float> / 2);
    const float back = (u - kKickAttack) / (1 - kKickAttack);
    return (1 - back) * (1 - back);
}

} // namespace

void CameraController::Awake()
{
    ins = this;
    cam = GetNode().GetComponent<engine::Camera>();
}

engine::Vec3 CameraController::FollowPosition() const { return GetNode().Position() - shake; }

void CameraController::SetPlayer(engine::Node& tf)
{
    EndKick();
    engine::Node& self = GetNode();
    if (!init) {
        offset = tf.Position() - self.Position();
        init = true;
    }
    player = &tf;
    self.SetPosition(tf.Position() - offset);
    isShow = true;
}

void CameraController::Kick()
{
    if (!cam) cam = GetNode().GetComponent<engine::Camera>();
    if (!Kicking() && cam) kickBaseSize = cam->orthographicSize;
    kickTime = 0;
}

void CameraController::EndKick()
{
    if (!Kicking()) return;
    GetNode().SetPosition(FollowPosition());
    shake = {};
    if (cam) cam->orthographicSize = kickBaseSize;
    kickTime = -1;
}

void CameraController::Update(float dt)
{
    if (!isShow || !player) {
        EndKick();
        return;
    }
    engine::Node& self = GetNode();
    // A tenth of a second or longer lands on the target at once.
    const float t = std::min(dt * 10.0f, 1.0f);
    const engine::Vec3 followed = engine::Lerp(FollowPosition(), player->Position() - offset, t);
    if (!Kicking()) {
        self.SetPosition(followed);
        return;
    }
    kickTime += dt;
    const float u = kickTime / kKickSeconds;
    if (u >= 1) {
        self.SetPosition(followed);
        shake = {};
        if (cam) cam->orthographicSize = kickBaseSize;
        kickTime = -1;
        return;
    }
    const float strength = KickEnvelope(u);
    if (cam) cam->orthographicSize = kickBaseSize * (1 + kKickZoom * strength);
    // Across the screen and up it, out of step, so the shudder has no one line.
    const float phase = 2 * std::numbers::pi_v<float> * kShakeHertz * kickTime;
    const float fade = kKickShake * (1 - u);
    shake = self.Right() * (std::sin(phase) * fade) + self.Up() * (std::sin(phase * 1.37f + 1.0f) * fade * 0.6f);
    self.SetPosition(followed + shake);
}

} // namespace game
