/*
 * Steps a small state machine through the lesson at a race's first corner. Arm() sets it waiting,
 * and Step() then compares the car with the corner each frame and moves on through Ready, Hold and
 * Holding. Disarm() ends it from any phase, and a dead or finished car ends it too. Bind() must
 * have run for anything to be seen.
 */
#include "game/race_ui/CornerHint.h"

#include "game/driving/Player.h"
#include "game/track/RoadMgr2.h"

#include "engine/gui/Text.h"
#include "engine/scene/Node.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace game {
namespace {

engine::Node& Child(engine::Node& hint, const char* name)
{
    engine::Node* found = hint.Find(name);
    if (!found)
        throw std::runtime_error(std::string("CornerHint::Bind(): \"") + hint.Name() + "\" has no child \"" + name + "\"");
    return *found;
}

bool Drifting(const Player& car) { return car.m_eState == CarState::DriftLeft || car.m_eState == CarState::DriftRight; }

// The car as it will be a little later on its straight run.
bool DueWithin(const Autopilot::Corner& corner, const Player& car, float seconds)
{
    // The run goes towards smaller z or smaller x, so the car is near once its coordinate falls to
    // the corner's plus the distance it covers in that time. At speed 10, DriftControl 0.2 and 0.6
    // seconds that is 8: a corner at z = -50 is due from z = -42 on.
    const engine::Vec3 at = car.GetNode().Position();
    const bool headingMinusZ = std::fabs(car.m_CurMoveDir.z) >= std::fabs(car.m_CurMoveDir.x);
    const float ahead = car.CurMoveSpeed() * (car.DriftControl + seconds);
    return headingMinusZ ? at.z <= corner.centre.z + ahead : at.x <= corner.centre.x + ahead;
}

} // namespace

void CornerHint::Bind(engine::Node& hint)
{
    root = &hint;
    handLeft = &Child(hint, "handLeft");
    handRight = &Child(hint, "handRight");
    holdText = Child(hint, "holdText").GetComponent<engine::Text>();
    if (!holdText) throw std::runtime_error("CornerHint::Bind(): \"holdText\" has no text");
    corners.reserve(16);
    root->SetActive(false);
}

void CornerHint::Arm()
{
    Disarm();
    phase = Phase::Waiting;
}

void CornerHint::Disarm()
{
    phase = Phase::Off;
    // Makes the next armed race read its own road. The root may be null, as a screen without the
    // hint does not call Bind().
    cornerRead = false;
    if (root) root->SetActive(false);
}

void CornerHint::Step(const Player& car)
{
    if (phase == Phase::Off) return;
    if (!cornerRead) {
        // The road is read at the first step and not in Arm(), so it has to be laid by the time
        // the race goes live. A road without corners ends the lesson.
        Autopilot::FindCorners(RoadMgr2::Ins().floorList, corners);
        cornerRead = true;
        if (corners.empty()) {
            Disarm();
            return;
        }
        corner = corners.front();
    }
    if (car.isDie() || car.isFinish()) {
        Disarm();
        return;
    }
    switch (phase) {
    case Phase::Off: return;
    case Phase::Waiting:
    case Phase::Ready:
        // A player who starts the drift early needs no more showing.
        if (Drifting(car)) {
            // From Ready the player has seen the hand, so the lesson goes on to the holding part;
            // from Waiting nothing was shown yet and it ends unseen.
            if (phase == Phase::Ready) {
                Show("Keep holding!");
                phase = Phase::Holding;
            } else {
                Disarm();
            }
            return;
        }
        if (car.m_eState != CarState::Move) return;
        // Tested before the lead time, so a car already at the press point goes from Waiting
        // straight to "Hold!".
        if (Autopilot::IsTurnDue(corner, car)) {
            Show("Hold!");
            phase = Phase::Hold;
        } else if (phase == Phase::Waiting && DueWithin(corner, car, kLeadSeconds)) {
            Show("Get ready...");
            phase = Phase::Ready;
        }
        return;
    case Phase::Hold:
        // There is no time limit here: the hint stays up until the car drifts, dies or finishes.
        if (Drifting(car)) {
            Show("Keep holding!");
            phase = Phase::Holding;
        }
        return;
    case Phase::Holding:
        // Turned: the lesson is over.
        if (!Drifting(car)) Disarm();
        return;
    }
}

void CornerHint::Show(const char* text)
{
    if (!root) return;
    // From the -Z run into the -X run the right control turns the car.
    handLeft->SetActive(!corner.toLeftRunning);
    handRight->SetActive(corner.toLeftRunning);
    holdText->SetText(text);
    root->SetActive(true);
}

} // namespace game
