// The speed half of Player: tuning from car_attr, the rigid body, and the
// acceleration, nitro and braking rules the frame step applies.

#include "game/driving/Player.h"

#include "game/data/CfgMgr.h"
#include "game/ui/RaceFlow.h"

#include "engine/core/Json.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Node.h"

#include <algorithm>

namespace game {
namespace {

// The fastest cruise the track's corners are laid out for.
constexpr float kMaxCruiseSpeed = 25.0f;

float Real(const engine::JsonNode& row, std::string_view column)
{
    return static_cast<float>(row[column].AsDouble());
}

} // namespace

void Player::InitParams(const std::string& level)
{
    const engine::JsonNode row = CfgMgr::Ins().GetCfg("car_attr")[level];
    MoveSpeed = std::min(Real(row, "speed_normal"), kMaxCruiseSpeed);
    AddSpeed = Real(row, "add_speed");
    NitrogenAddSpeed = Real(row, "add_speed_n2o");
    NitrogenSubSpeed = Real(row, "minus_speed_n2o");
    DriftSubSpeed = Real(row, "turn_add_speed");
    NitrogenDriftSubSpeed = Real(row, "turn_add_speed_n2o");
    MoveSpeedMax = Real(row, "max_speed");
    NitrogenCollectSpeed = static_cast<float>(row["add_n2o"].AsInt());
    FlySubSpeedTime = 1.5f;
    FlySubSpeedScale = 1;
    DriftControl = 0.5f;
}

void Player::InitRigidBody()
{
    engine::Node& node = GetNode();
    m_RigidBody = node.GetComponent<engine::RigidBody>();
    if (!m_RigidBody) m_RigidBody = &node.AddComponent<engine::RigidBody>();
    m_RigidBody->SetDrag(0);
    m_RigidBody->SetAngularDrag(0);
    m_RigidBody->SetCollisionDetection(engine::CollisionDetectionMode::ContinuousDynamic);
    m_RigidBody->SetConstraints(engine::RigidBodyConstraints::FreezeRotationY);
    m_RigidBody->SetMass(5);
    // This clears the yaw freeze just set as well.
    m_RigidBody->SetFreezeRotation(false);
    // The node is moved by code every frame, and a body free to turn rocks
    // on the floor under that and swings its heading by degrees within
    // seconds, enough to steer itself off a straight. Only the body turn
    // and the heading snap may turn the car, so contacts turn it about no axis.
    m_RigidBody->SetFreezeRotation(true);
}

void Player::AddMoveSpeed(float dt)
{
    const float speed = m_fCurMoveSpeed();
    if (speed >= MoveSpeed) return;
    if (MoveSpeed - speed < AddSpeed * dt)
        m_fCurMoveSpeed(MoveSpeed);
    else
        m_fCurMoveSpeed(speed + AddSpeed * dt);
}

void Player::NitSystem(float dt)
{
    if (isOpenNit) {
        m_fCurMoveSpeed(m_fCurMoveSpeed() + NitrogenAddSpeed * dt);
        if (m_fCurMoveSpeed() > MoveSpeedMax) {
            CloseNit();
            m_fCurMoveSpeed(MoveSpeedMax);
        }
    } else if (m_fCurMoveSpeed() > MoveSpeed) {
        m_fCurMoveSpeed(std::max(MoveSpeed, m_fCurMoveSpeed() - NitrogenSubSpeed * dt));
    }
}

void Player::SubMoveSpeed(float dt, float ForceScale, float ForceTime)
{
    CloseNit();
    if (m_fCurMoveSpeed() > MoveSpeed) m_fCurMoveSpeed(MoveSpeed);
    // Looks at the speed before this frame's braking, so the race ends on
    // the first braking frame after the car has come to rest.
    if (m_fCurMoveSpeed() <= 0 && RaceFlow::ins && RaceFlow::ins->isPlay) StopEvent();
    const float target = MoveSpeed * (ForceScale >= 0 ? ForceScale : FlySubSpeedScale);
    if (m_fCurMoveSpeed() > target) {
        const float t = ForceTime >= 0 ? ForceTime : FlySubSpeedTime;
        m_fCurMoveSpeed(m_fCurMoveSpeed() - (MoveSpeed - target) / t * dt);
    }
    if (m_fCurMoveSpeed() < target) m_fCurMoveSpeed(target);
}

void Player::OpenNit()
{
    isOpenNit = true;
    SetNitFlames(true);
}

void Player::CloseNit()
{
    isOpenNit = false;
    SetNitFlames(false);
}

} // namespace game
