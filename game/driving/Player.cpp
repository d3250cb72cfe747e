#include "game/driving/Player.h"

#include "game/data/FuncExtend.h"
#include "game/data/PlayerDate.h"
#include "game/driving/RaceCar.h"
#include "game/driving/RaceHud.h"
#include "game/track/RoadMgr2.h"
#include "game/track/StageRows.h"
#include "game/ui/AudioMgr.h"
#include "game/ui/RaceFlow.h"
#include "game/ui/UIMgr.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/platform/Haptics.h"
#include "engine/render/TrailRenderer.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Node.h"
#include "engine/world/World.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <optional>

namespace game {
namespace {

constexpr engine::Vec3 kMinusZ{0, 0, -1};
constexpr engine::Vec3 kMinusX{-1, 0, 0};
// A car below this height has left the track for good.
constexpr float kDieHeight = -4.0f;
// Seconds between two looks at the car's height.
constexpr float kCheckDieInterval = 1.0f;
// The cell's centre from the floor origin, which sits on a cell corner.
constexpr float kRespawnOffset = 5.0f;
// Children of the car that carry its nitro flames and trails.
constexpr int kEffectAnchors[] = {2, 3};
// The ground is looked for from this far above the car's base down to this
// far below it; anything steeper than about 60 degrees is a wall, not ground.
constexpr float kGroundProbeUp = 1.5f;
constexpr float kGroundProbeDown = 1.0f;
constexpr float kSteepestGround = 0.5f;
// The ground is read under the car's middle and this far ahead and behind.
constexpr float kAxleOffset = 1.0f;
// A floor whose normal is this close to straight up is level.
constexpr float kLevelNormal = 0.9999f;
// A car this little above the ground under it is on it (a contact may sit
// that deep or high); up to the second figure above it, it is held down.
constexpr float kGroundTolerance = 0.02f;
constexpr float kHoldOnGround = 0.2f;
// From this far along either axis from a ramp cell's centre (half a cell and
// a car's length), the ground under the car may slope.
constexpr float kNearRamp = 5.0f + 3.0f;
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kPitchTolerance = 0.01f;
// Rays meet a box's top a few centimetres off near its edges, which would
// read as a slope of a degree or two at every seam; the track's floors are
// level or ramps of 14 degrees.
constexpr float kLevelPitch = 3.0f;
// How far the physics' collision surface of a sloped floor stands out from
// its face.
constexpr float kFloorMargin = 0.04f;
// Touched objects a long track can hold before roadLists would grow.
constexpr std::size_t kRoadListReserve = 512;

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool IsLive() { return RaceFlow::ins && RaceFlow::ins->isPlay; }

// Every trail on node and below it.
void ClearTrailsBelow(engine::Node& node)
{
    if (auto* trail = node.GetComponent<engine::TrailRenderer>()) trail->Clear();
    for (std::size_t i = 0; i < node.ChildCount(); ++i) ClearTrailsBelow(*node.Child(i));
}

} // namespace

// --- operations ---------------------------------------------------------------------

void Player::Init(const std::string& level)
{
    InitParams(level);
    // Set on the start of a new track, the car starts at rest: a car that
    // stopped on its end floor a moment ago still carries the jitter of its
    // resting contact, which would creep it along through the countdown and
    // make a race depend on how long the last result screen stayed up.
    if (m_RigidBody) {
        m_RigidBody->SetVelocity({});
        m_RigidBody->SetAngularVelocity({});
    }
    if (!isInit) {
        roadLists.clear();
        roadLists.reserve(kRoadListReserve);
        engine::Node& node = GetNode();
        oriPos = node.Position();
        oriQua = node.EulerAngles();
        m_Trans = node;
        InitRigidBody();
        isInit = true;
    } else {
        roadLists.clear();
    }
}

void Player::StartPlay()
{
    if (!isInit) Init(carPlayLevel);
    Clear(false);
    m_CurMoveDir = GetNode().Forward();
    m_bRotationing = false;
    ChangeState(CarState::Move);
    if (m_RigidBody) m_RigidBody->WakeUp();
}

void Player::Clear(bool force)
{
    const bool keepFloors = RaceFlow::ins && RaceFlow::ins->isRevive && !force;
    if (!keepFloors) roadLists.clear();
    m_fCheckDieDeltaTime = kCheckDieInterval;
    m_eState = CarState::Invalid;
    m_eLastState = CarState::Invalid;
    m_fCurMoveSpeed(0);
    m_fCurRotationSpeed = DriftRotationSpeed;
    RoadCount = 1;
    // A burn cut short by leaving the race must not carry into the next one,
    // where it would push the car with its flames off.
    if (isOpenNit) CloseNit();
}

void Player::OnDown()
{
    if (m_eState == CarState::Move || m_eState == CarState::DriftRight) ChangeState(CarState::DriftLeft);
}

void Player::OnUp()
{
    if (m_eState == CarState::Move || m_eState == CarState::DriftLeft) ChangeState(CarState::DriftRight);
}

void Player::CorrectRotationY()
{
    engine::Node& node = GetNode();
    const engine::Vec3 f = node.Forward();
    // A tie goes to the right-running heading.
    const float yaw = engine::Dot(f, kMinusZ) < engine::Dot(f, kMinusX) ? 270.0f : 180.0f;
    const engine::Vec3 angles = node.EulerAngles();
    node.SetEulerAngles({angles.x, yaw, angles.z});
    m_vTargetAngle.y = yaw;
    m_bRotationing = false;
}

void Player::ShowResuletSucceed()
{
    if (!UIMgr::ins) return;
    // Every fifth stage won hands out a reward box first; its button leads on
    // to the result. The stage number has already moved past the one won.
    const int won = PlayerDate::ins ? PlayerDate::ins->RoadId() - 1 : 0;
    if (won > 0 && won % kRewardBoxEvery == 0) UIMgr::ins->OpenUI(UIType::BoxRewardUI, {std::any(true)});
    else UIMgr::ins->OpenUI(UIType::ResultUI, {std::any(true)});
}

void Player::CollectNit(float num)
{
    if (RaceHud* hud = OpenHud()) hud->CollectNit(num);
}

RaceHud* Player::OpenHud()
{
    if (!UIMgr::ins) return nullptr;
    return UIMgr::ins->GetUI<RaceHud>(UIType::GameUI);
}

// --- state machine -------------------------------------------------------------------

void Player::ChangeState(CarState state)
{
    m_eLastState = m_eState;
    m_eState = state;
    ExecuteState();
}

void Player::ExecuteState()
{
    switch (m_eState) {
    case CarState::Move: EnterMoveState(); break;
    case CarState::DriftLeft: EnterDriftLeftState(); break;
    case CarState::DriftRight: EnterDriftRightState(); break;
    case CarState::Die: EnterDieState(); break;
    case CarState::Finish: EnterFinishState(); break;
    case CarState::Fly: EnterFlyState(); break;
    case CarState::Invalid: EnterInvalidState(); break;
    }
}

void Player::Update(float dt) { Simulate(dt); }

void Player::OnDestroy()
{
    if (auto* world = FindWorld()) world->GetScheduler().CancelAll(this);
    // The race controller must not keep a car controller that is gone.
    if (RaceCar::ins) RaceCar::ins->ForgetPlayer(*this);
}

void Player::Simulate(float dt)
{
    switch (m_eState) {
    case CarState::Move: SimulateMoveState(dt); break;
    case CarState::DriftLeft: SimulateDriftState(kMinusZ, dt); break;
    case CarState::DriftRight: SimulateDriftState(kMinusX, dt); break;
    case CarState::Die: SimulateDieState(dt); break;
    case CarState::Finish: SimulateFinishState(dt); break;
    case CarState::Fly: SimulateFlyState(dt); break;
    case CarState::Invalid: break;
    }
    NitSystem(dt);
    if (m_eState != CarState::Die && m_eState != CarState::Invalid) {
        engine::Node& node = GetNode();
        node.SetPosition(node.Position() + m_CurMoveDir * m_fCurMoveSpeed() * dt);
    }
    if (m_eState == CarState::Move || m_eState == CarState::Finish) FollowGround(dt);
    DoTurnFwd(dt);
    CheckDie(dt);
}

void Player::EnterMoveState()
{
    AudioMgr::Ins().PlayLoop("CarMove");
    if (m_RigidBody) m_RigidBody->SetIsKinematic(false);
    SetNitFlames(false);
    SetTrails(true);
    CorrectRotationY();
}

void Player::SimulateMoveState(float dt)
{
    AddMoveSpeed(dt);
    m_CurMoveDir = GetNode().Forward();
}

void Player::EnterDriftLeftState()
{
    SetNitFlames(true);
    SetDriftParams(kMinusZ, kMinusX);
}

void Player::EnterDriftRightState()
{
    SetNitFlames(true);
    SetDriftParams(kMinusX, kMinusZ);
}

void Player::SetDriftParams(engine::Vec3, engine::Vec3 to)
{
    AudioMgr::Ins().PlayOnce("Drift");
    engine::Haptics::Play(engine::HapticPulse::DriftStart);
    m_vTargetAngle = FuncExtend::ForwardToAngle(to);
    m_bRotationing = true;
}

void Player::SimulateDriftState(engine::Vec3, float dt)
{
    const float v = m_fCurMoveSpeed();
    if (v == 0.0f) {
        if (m_eState != CarState::Move && m_eState != CarState::Finish) ChangeState(CarState::Move);
        return;
    }
    // Drifting fills the nitro gauge: add_n2o percent of it per second.
    if (IsLive()) CollectNit(NitrogenCollectSpeed / 100.0f * dt);

    const float s = m_eState == CarState::DriftLeft ? -1.0f : 1.0f;
    // The speed cancels out: the heading turns at 1 / DriftControl radians
    // per second, so a faster car swings wider.
    const float r = (v * dt * s) / (v * DriftControl);
    const float c = std::cos(r);
    const float sn = std::sin(r);
    const engine::Vec3 d = m_CurMoveDir;
    m_CurMoveDir.x = d.x * c - d.z * sn;
    m_CurMoveDir.z = d.z * c + d.x * sn;

    if (m_eState == CarState::DriftLeft) {
        if (m_CurMoveDir.z >= 0) ChangeState(CarState::Move);
    } else if (m_eState == CarState::DriftRight) {
        if (m_CurMoveDir.x >= 0) ChangeState(CarState::Move);
    }
}

bool Player::NearRamp(engine::Vec3 at)
{
    for (const engine::Vec3& ramp : RoadMgr2::Ins().rampPositions) {
        // A ramp's origin is a corner of its cell.
        const engine::Vec3 centre = ramp + engine::Vec3{-kRespawnOffset, 0, -kRespawnOffset};
        if (std::fabs(at.x - centre.x) < kNearRamp && std::fabs(at.z - centre.z) < kNearRamp) return true;
    }
    return false;
}

std::optional<float> Player::GroundUnder(engine::Vec3 at) const
{
    engine::PhysicsWorld* physics = engine::PhysicsWorld::Find(FindWorld());
    if (!physics) return std::nullopt;
    const auto hit = physics->Raycast(at + engine::Vec3{0, kGroundProbeUp, 0}, {0, -1, 0},
                                      kGroundProbeUp + kGroundProbeDown, engine::Layers::Floor);
    if (!hit || hit->normal.y < kSteepestGround) return std::nullopt;
    // A sloped floor's collision surface stands its margin proud of its
    // face (a level one is a box, whose surface is its face).
    return hit->normal.y < kLevelNormal ? hit->point.y - kFloorMargin : hit->point.y;
}

void Player::FollowGround(float)
{
    engine::Node& node = GetNode();
    const engine::Vec3 at = node.Position();
    // Only ramps slope, and a ray costs about as much as a third of the
    // physics step: a level car far from every ramp has level ground under it.
    const engine::Vec3 angles = node.EulerAngles();
    const bool levelCar = std::fabs(angles.x > 180.0f ? angles.x - 360.0f : angles.x) <= kPitchTolerance;
    if (levelCar && !NearRamp(at)) return;

    // The body's rotations stay frozen against contacts; the code tilts it
    // instead, along the line from the ground under its rear to the ground
    // under its nose, so that it climbs a ramp nose up (moving along its
    // forward vector, along the slope), tilting as its nose reaches the
    // slope and levelling as it reaches the top, rather than being pushed up
    // the ramp level, nose in it, by the contact solver.
    const engine::Vec3 heading = engine::Quat::Euler({0, angles.y, 0}) * engine::Vec3::Forward();
    const std::optional<float> front = GroundUnder(at + heading * kAxleOffset);
    const std::optional<float> rear = GroundUnder(at - heading * kAxleOffset);
    // Level under both axles (most of every race): level under the middle
    // too, which saves a ray a frame.
    const bool level = front && rear && *front == *rear;
    const std::optional<float> centre = level ? front : GroundUnder(at);
    if (!centre) return;
    float rise = 0;
    if (front && rear) rise = (*front - *rear) / 2;
    else if (front) rise = *front - *centre;
    else if (rear) rise = *centre - *rear;
    float targetPitch = -std::atan2(rise, kAxleOffset) * kDegreesPerRadian;
    if (std::fabs(targetPitch) < kLevelPitch) targetPitch = 0;
    const float pitch = angles.x > 180.0f ? angles.x - 360.0f : angles.x;
    // Level ground leaves a level car alone: no rewrite of its angles.
    if (std::fabs(targetPitch - pitch) > kPitchTolerance) node.SetEulerAngles({targetPitch, angles.y, angles.z});

    // On the ground, never into it: at least on the floor under its middle
    // and on the line between its axles (over a ramp's foot the rear axle
    // may still be lower than the middle). Where the ground slopes, close
    // above that line it is held on it, so that it leaves a ramp's top
    // rolling, not hopping. Resting contacts sit a little deep, and on
    // level ground the physics keeps the car where it is.
    float base = *centre;
    if (front && rear) base = std::max(base, (*front + *rear) / 2);
    const bool sloped = targetPitch != 0 || pitch != 0;
    const bool sunk = at.y < base - kGroundTolerance;
    const bool floating = sloped && at.y - base > kGroundTolerance && at.y - base < kHoldOnGround;
    if (sunk || floating) node.SetPosition({at.x, base, at.z});
}

void Player::DoTurnFwd(float dt)
{
    if (m_eState != CarState::DriftLeft && m_eState != CarState::DriftRight && m_eState != CarState::Finish) return;
    if (!m_bRotationing) return;
    engine::Node& node = GetNode();
    const float a = node.EulerAngles().y;
    const float t = m_vTargetAngle.y;
    const float step = m_fCurRotationSpeed * dt;
    float yaw;
    if (std::fabs(t - a) <= std::fabs(step)) {
        yaw = t;
        m_bRotationing = false;
    } else {
        // By number, not the shorter way round.
        yaw = a <= t ? a + step : a - step;
    }
    node.SetEulerAngles({m_vTargetAngle.x, yaw, m_vTargetAngle.z});
}

void Player::CheckDie(float dt)
{
    if (m_eState == CarState::Finish) return;
    if (m_fCheckDieDeltaTime > 0) {
        m_fCheckDieDeltaTime -= dt;
        return;
    }
    m_fCheckDieDeltaTime = kCheckDieInterval;
    const bool fallen = GetNode().Position().y < kDieHeight;
    if (fallen && m_eState != CarState::Die && m_eState != CarState::Finish) ChangeState(CarState::Die);
}

void Player::EnterDieState()
{
    AudioMgr::Ins().Stop();
    if (m_RigidBody) {
        // Kinematic and back stops the fall's speed and spin.
        m_RigidBody->SetIsKinematic(true);
        m_RigidBody->SetIsKinematic(false);
    }

    engine::Node& node = GetNode();
    // A touched floor that no longer exists leaves the start as the way back.
    const engine::Node* last = roadLists.empty() ? nullptr : roadLists.back().Get();
    if (last) {
        const engine::Node& o = *last;
        const engine::Vec3 p = o.Position();
        // Back onto the middle of the floor touched last, at that floor's
        // height: floors after a ramp stand higher than the start.
        node.SetPosition({p.x - kRespawnOffset, p.y, p.z - kRespawnOffset});
        // Facing the way the track leaves that floor: a corner's way out,
        // not the way in that its name's "_R" would give.
        const std::optional<bool> right = RoadMgr2::Ins().LeavesRightRunning(o);
        if (right)
            node.SetEulerAngles(*right ? engine::Vec3{0, 180, 0} : engine::Vec3{0, 270, 0});
        else if (o.Name().empty())
            node.SetEulerAngles(oriQua);
        else
            node.SetEulerAngles(Contains(o.Name(), "_R") ? engine::Vec3{0, 180, 0} : engine::Vec3{0, 270, 0});
    } else {
        node.SetPosition(oriPos);
        node.SetEulerAngles(oriQua);
    }

    if (!IsLive()) return;
    RaceFlow::ins->isPlay = false;
    ClearTrails();

    RaceHud* hud = OpenHud();
    if (!RaceFlow::ins->isRevive && hud && hud->GetRoadCount() > 0.5f) {
        if (UIMgr::ins) UIMgr::ins->OpenUI(UIType::ReviveUI);
    } else {
        AudioMgr::Ins().PlayOnce("Lose");
        if (UIMgr::ins) UIMgr::ins->OpenUI(UIType::ResultUI, {std::any(false)});
    }
}

void Player::SimulateDieState(float dt) { SubMoveSpeed(dt, 0, -1); }

void Player::EnterFinishState()
{
    SetNitFlames(false);
    SetTrails(false);
    ClearTrails();
    roadLists.clear();
    AudioMgr::Ins().Stop();
    const engine::Vec3 f = GetNode().Forward();
    // Turn round to face back the way the car came.
    m_vTargetAngle = FuncExtend::ForwardToAngle({-f.x, 0, -f.z});
    m_bRotationing = true;
}

void Player::SimulateFinishState(float dt) { SubMoveSpeed(dt, 0, 0.5f); }

void Player::EnterFlyState() { m_CurMoveDir.y = 0; }

void Player::SimulateFlyState(float) {}

void Player::EnterInvalidState()
{
    m_fCurMoveSpeed(0);
    if (m_RigidBody) m_RigidBody->Sleep();
    SetNitFlames(false);
    if (m_RigidBody) m_RigidBody->SetIsKinematic(true);
}

void Player::StopEvent()
{
    if (m_eState == CarState::Finish) {
        RaceFlow::ins->isPlay = false;
        if (PlayerDate::ins) {
            PlayerDate::ins->SetRoadId(PlayerDate::ins->RoadId() + 1);
            PlayerDate::ins->SetWinAwardDue(StageWinReward(PlayerDate::ins->RoadId()));
        }
        AudioMgr::Ins().PlayOnce("Victory");
        RoadMgr2::Ins().PlayeFireWorkParticle();
        GetWorld().GetScheduler().Invoke(this, "ShowResuletSucceed", 1.2f,
                                                        [this] { ShowResuletSucceed(); });
    }
    m_eState = CarState::Invalid;
}

// --- contacts ------------------------------------------------------------------------

void Player::OnCollisionEnter(const engine::Collision& collision)
{
    if (!IsLive()) return;
    if (RoadCount <= 0 && m_eState != CarState::Invalid && m_eState != CarState::Move &&
        m_eState != CarState::Finish)
        ChangeState(CarState::Move);
    engine::Node* o = collision.other;
    if (o && Contains(o->Name(), "end") && m_eState != CarState::Finish) ChangeState(CarState::Finish);
    if (o && std::find(roadLists.begin(), roadLists.end(), o) == roadLists.end()) {
        roadLists.push_back(o);
        if (RaceHud* hud = OpenHud()) hud->AddRoadCount();
    }
    ++RoadCount;
}

void Player::OnCollisionExit(const engine::Collision&)
{
    if (!IsLive()) return;
    --RoadCount;
    if (RoadCount <= 0 && m_eState != CarState::Finish && m_eState != CarState::Fly) ChangeState(CarState::Fly);
}

// --- effects -------------------------------------------------------------------------

void Player::SetEffectsActive(std::string_view name, bool active)
{
    engine::Node& node = GetNode();
    for (int index : kEffectAnchors) {
        if (node.ChildCount() <= static_cast<std::size_t>(index)) continue;
        if (engine::Node* effect = node.Child(static_cast<std::size_t>(index))->Find(name)) effect->SetActive(active);
    }
}

void Player::ClearTrails()
{
    engine::Node& node = GetNode();
    for (int index : kEffectAnchors) {
        if (node.ChildCount() <= static_cast<std::size_t>(index)) continue;
        if (engine::Node* tail = node.Child(static_cast<std::size_t>(index))->Find("tail")) ClearTrailsBelow(*tail);
    }
}

} // namespace game
