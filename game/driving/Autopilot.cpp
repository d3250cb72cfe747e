#include "game/driving/Autopilot.h"

#include "game/driving/DriftControls.h"
#include "game/driving/Player.h"
#include "game/driving/RaceCar.h"
#include "game/track/RoadMgr2.h"
#include "game/ui/RaceFlow.h"
#include "game/ui/UIMgr.h"

#include "engine/scene/Node.h"

#include <cmath>

namespace game {
namespace {

// The floor origin sits on the cell's corner; the cell's centre is here.
constexpr engine::Vec3 kCellCentre{-5, 0, -5};
// A corner this far behind the car along its run still counts as ahead: the
// frame step can carry the car a little past the moment to turn.
constexpr float kBehindTolerance = 2.0f;
// Longest track the corner list holds without growing.
constexpr std::size_t kCornerReserve = 256;

bool AlongZ(engine::Vec3 from, engine::Vec3 to) { return std::fabs(to.z - from.z) > std::fabs(to.x - from.x); }

} // namespace

void Autopilot::Awake() { corners.reserve(kCornerReserve); }

void Autopilot::FindCorners(const std::vector<engine::NodeHandle>& floors, std::vector<Corner>& out)
{
    out.clear();
    // The last floor is the end floor, shifted off its cell's line.
    if (floors.size() < 4) return;
    for (std::size_t i = 1; i + 2 < floors.size(); ++i) {
        const engine::Vec3 before = floors[i - 1]->Position();
        const engine::Vec3 at = floors[i]->Position();
        const engine::Vec3 after = floors[i + 1]->Position();
        const bool in = AlongZ(before, at);
        const bool outZ = AlongZ(at, after);
        if (in != outZ) out.push_back({at + kCellCentre, in});
    }
}

bool Autopilot::IsTurnDue(const Corner& corner, const Player& car)
{
    const engine::Vec3 at = car.GetNode().Position();
    const bool headingMinusZ = std::fabs(car.m_CurMoveDir.z) >= std::fabs(car.m_CurMoveDir.x);
    // A drift turns the heading by a quarter circle of this radius: starting
    // it one radius before the corner's centre ends it on the next run's
    // middle line.
    const float radius = car.CurMoveSpeed() * car.DriftControl;
    return headingMinusZ ? at.z <= corner.centre.z + radius : at.x <= corner.centre.x + radius;
}

const Autopilot::Corner* Autopilot::NextCorner(engine::Vec3 at, bool headingMinusZ) const
{
    for (const Corner& c : corners) {
        if (c.toLeftRunning != headingMinusZ) continue;
        const bool ahead = headingMinusZ ? c.centre.z <= at.z + kBehindTolerance : c.centre.x <= at.x + kBehindTolerance;
        if (ahead) return &c;
    }
    return nullptr;
}

void Autopilot::Release(DriftControls& hud)
{
    // The HUD's left control lets go through RightDriftUp, the right one
    // through LeftDirtUp.
    if (held == Held::Left) hud.RightDriftUp();
    else if (held == Held::Right) hud.LeftDirtUp();
    held = Held::None;
}

void Autopilot::Drive(DriftControls& hud, Player& car)
{
    if (!cornersRead) {
        FindCorners(RoadMgr2::Ins().floorList, corners);
        cornersRead = true;
    }

    if (held != Held::None) {
        // Held until the turn is done: a quick release would send the car back.
        if (car.m_eState != CarState::DriftLeft && car.m_eState != CarState::DriftRight) Release(hud);
        return;
    }
    if (car.m_eState != CarState::Move) return;

    const engine::Vec3 at = car.GetNode().Position();
    const bool headingMinusZ = std::fabs(car.m_CurMoveDir.z) >= std::fabs(car.m_CurMoveDir.x);
    const Corner* next = NextCorner(at, headingMinusZ);
    if (!next) return;
    if (!IsTurnDue(*next, car)) return;
    ++presses;
    if (next->toLeftRunning) {
        hud.RightDrift();
        held = Held::Right;
    } else {
        hud.LeftDirt();
        held = Held::Left;
    }
}

void Autopilot::Reset()
{
    corners.clear();
    cornersRead = false;
    held = Held::None;
}

DriftControls* Autopilot::ControlsOf(UIBase* screen)
{
    if (!screen) return nullptr;
    if (screen != castScreen || castNode.Get() != &screen->GetNode()) {
        castScreen = screen;
        castNode = screen->GetNode();
        castControls = dynamic_cast<DriftControls*>(screen);
    }
    return castControls;
}

void Autopilot::Update(float)
{
    // Between races (and while a revive is offered) the next live frame may
    // be on another track.
    if (!RaceFlow::ins || !RaceFlow::ins->isPlay) {
        if (cornersRead) Reset();
        return;
    }
    Player* car = RaceCar::ins ? RaceCar::ins->CurrentPlayer() : nullptr;
    if (!car || !UIMgr::ins) return;
    DriftControls* hud = ControlsOf(UIMgr::ins->GetUI(UIType::GameUI));
    if (!hud || hud->IsCountingDown()) return;
    Drive(*hud, *car);
}

} // namespace game
