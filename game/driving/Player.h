#pragma once
// The race car's controller. It drives the car along its heading every
// frame, swings it through the corners when the player drifts, counts the
// floors it touches, notices a fall or the end floor, and hands the race to
// the revive and result screens. The speed half (tuning from car_attr,
// acceleration, nitro, braking) lives in PlayerSpeed.cpp.
//
// World conventions: y up; the track runs along -Z and -X only; yaw 180
// faces -Z, yaw 270 faces -X.
//
// The frame step, in this order: the state's own step, nitro, the position
// step (the node moves by heading x speed x dt; the rigid body adds gravity
// and contacts on top), on the ground the tilt to the slope under the car,
// the body turn, the fall check. Contacts arrive from
// the physics world between frames and count only while the race is live
// (GameMgr::isPlay).

#include "game/driving/CarState.h"

#include "engine/core/Math.h"
#include "engine/physics/CollisionHandler.h"
#include "engine/scene/Component.h"
#include "engine/scene/NodeHandle.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Node;
class RigidBody;
} // namespace engine

namespace game {

class RaceHud;

class Player : public engine::Component, public engine::CollisionHandler {
public:
    // --- tuning (loaded by InitParams) -----------------------------------------
    // Nitro gathered while drifting: percent of a full gauge per second (add_n2o).
    float NitrogenCollectSpeed = 0;
    // Acceleration while nitro burns, units/s².
    float NitrogenAddSpeed = 0;
    // Deceleration back to cruise after a burn, units/s².
    float NitrogenSubSpeed = 0;
    // Top speed of a burn.
    float MoveSpeedMax = 0;
    // Cruise speed, units/s (at most 25).
    float MoveSpeed = 0;
    // Acceleration towards cruise in Move, units/s².
    float AddSpeed = 0.8f;
    // Default braking time (s) and target (fraction of cruise).
    float FlySubSpeedTime = 1.5f;
    float FlySubSpeedScale = 1;
    // Seconds per radian of drift turn.
    float DriftControl = 0;
    // Loaded from turn_add_speed and turn_add_speed_n2o; no step reads them.
    float DriftSubSpeed = 0;
    float NitrogenDriftSubSpeed = 0;

    // --- race state ----------------------------------------------------------------
    // Contacts the car has now, as the contact handlers count them; 1 after Clear.
    int RoadCount = 0;
    // Body turn speed, degrees per second.
    float DriftRotationSpeed = 400;
    engine::RigidBody* m_RigidBody = nullptr;
    // The car's own node, from the first Init.
    engine::NodeHandle m_Trans;
    CarState m_eState = CarState::Invalid;
    CarState m_eLastState = CarState::Invalid;
    // Direction of travel, world space.
    engine::Vec3 m_CurMoveDir{0, 0, 1};
    // Euler angles (degrees) the body turns towards.
    engine::Vec3 m_vTargetAngle;

private:
    float _m_fCurMoveSpeed = 0;

public:
    // Body turn speed in use; Clear copies DriftRotationSpeed.
    float m_fCurRotationSpeed = 0;
    // A body turn towards m_vTargetAngle is running.
    bool m_bRotationing = false;
    // Seconds until the next fall check.
    float m_fCheckDieDeltaTime = 0.6f;
    // Placement at the first Init: the start, and the respawn point before
    // any floor has been touched.
    engine::Vec3 oriPos;
    engine::Vec3 oriQua;
    // Car id StartPlay uses when no Init has run.
    std::string carPlayLevel = "1";
    // Distinct objects touched this race, in first-touch order.
    std::vector<engine::NodeHandle> roadLists;
    bool isInit = false;
    // A nitro burn is running.
    bool isOpenNit = false;

    // --- operations -----------------------------------------------------------------
    // Loads the tuning of car id level; the first call also records the start
    // placement and sets up the rigid body, later ones forget the touched floors.
    void Init(const std::string& level);
    // Starts or resumes driving from where the car stands.
    void StartPlay();
    // Back to Invalid at speed 0; keeps the touched floors only for a revive
    // (GameMgr::isRevive) unless force.
    void Clear(bool force);
    // Requests DriftLeft (towards -X) / DriftRight (towards -Z).
    void OnDown();
    void OnUp();
    bool IsMoveState() const { return m_eState == CarState::Move; }
    // Snaps the heading to yaw 180 or 270, whichever the body faces more.
    void CorrectRotationY();
    // The win's result screen, 1.2 s after the car has stopped; every
    // kRewardBoxEvery-th stage won, the reward box in front of it.
    void ShowResuletSucceed();
    static constexpr int kRewardBoxEvery = 5;

    void OpenNit();
    void CloseNit();
    // Fills the race HUD's nitro gauge when the HUD is open.
    void CollectNit(float num);
    bool isCanOpenNit() const
    {
        return m_eState == CarState::Move || m_eState == CarState::DriftLeft || m_eState == CarState::DriftRight;
    }

    bool isFly() const { return m_eState == CarState::Fly; }
    bool isDie() const { return m_eState == CarState::Die; }
    bool isFinish() const { return m_eState == CarState::Finish; }
    bool isCanMove() const { return m_eState != CarState::Invalid && m_eState != CarState::Die; }
    // Current speed, units/s (read-only outside the class).
    float CurMoveSpeed() const { return _m_fCurMoveSpeed; }

    // --- speed rules ----------------------------------------------------------------
    void InitParams(const std::string& level);
    void InitRigidBody();
    void AddMoveSpeed(float dt);
    void NitSystem(float dt);
    // Brakes towards MoveSpeed x ForceScale over ForceTime seconds (either
    // below 0: the defaults), ending any burn; a stopped car in a live race
    // ends the race here (a win from Finish).
    void SubMoveSpeed(float dt, float ForceScale, float ForceTime);

protected:
    void Update(float dt) override;
    void OnDestroy() override;

    // The frame step and the states' entry and frame operations.
    virtual void Simulate(float dt);
    virtual void EnterMoveState();
    virtual void SimulateMoveState(float dt);
    virtual void EnterDriftLeftState();
    virtual void EnterDriftRightState();
    // from: the drift's start direction.
    virtual void SimulateDriftState(engine::Vec3 from, float dt);
    virtual void EnterDieState();
    virtual void SimulateDieState(float dt);
    virtual void EnterFinishState();
    virtual void EnterFlyState();
    virtual void SimulateFlyState(float dt);
    virtual void SimulateFinishState(float dt);
    virtual void EnterInvalidState();
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnCollisionExit(const engine::Collision& collision) override;

    float m_fCurMoveSpeed() const { return _m_fCurMoveSpeed; }
    void m_fCurMoveSpeed(float value) { _m_fCurMoveSpeed = value; }

    // m_eLastState <- m_eState, m_eState <- state, then its entry operation.
    void ChangeState(CarState state);
    void ExecuteState();

private:
    void DoTurnFwd(float dt);
    // On the ground (Move, Finish): pitches the body to the slope under it
    // and keeps it on the floor, never in it.
    void FollowGround(float dt);
    // A ramp of the current track lies under or next to the point.
    static bool NearRamp(engine::Vec3 at);
    // Height of the floor's face under a point, if there is a floor there.
    std::optional<float> GroundUnder(engine::Vec3 at) const;
    void CheckDie(float dt);
    void SetDriftParams(engine::Vec3 from, engine::Vec3 to);
    // The end of a braking run: a win from Finish, then Invalid.
    void StopEvent();

    // The two effect anchors' children of this name (nitro "danqi", trail "tail").
    void SetEffectsActive(std::string_view name, bool active);
    void SetNitFlames(bool on) { SetEffectsActive("danqi", on); }
    void SetTrails(bool on) { SetEffectsActive("tail", on); }
    void ClearTrails();
    static RaceHud* OpenHud();
};

} // namespace game
