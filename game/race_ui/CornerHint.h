#pragma once
// The first race's lesson at its first corner: as the car comes up to the
// point where a drift must start, a hand over the control to press says
// "Get ready", then "Hold!" at that point, and "Keep holding!" while the
// car drifts, until it has turned. A player learns the hold that wins a
// corner rather than a tap, which swings the car back. It shows once, in
// the race that follows the tutorial overlay, and changes nothing of the
// race itself.

#include "game/driving/Autopilot.h"

#include "engine/scene/NodeHandle.h"

#include <vector>

namespace engine {
class Node;
class Text;
} // namespace engine

namespace game {

class Player;

class CornerHint {
public:
    // Seconds of driving before the press point at which the hand appears.
    static constexpr float kLeadSeconds = 0.6f;

    // "holdHint" with its children "handLeft", "handRight" and "holdText".
    // Throws naming the child that is missing.
    void Bind(engine::Node& hint);

    // The tutorial race begins: watch for its first corner.
    void Arm();
    // Any other race, or the lesson is over: nothing to show.
    void Disarm();
    // One frame of the live race.
    void Step(const Player& car);

    bool Armed() const { return phase != Phase::Off; }
    bool Showing() const { return phase == Phase::Ready || phase == Phase::Hold || phase == Phase::Holding; }

private:
    enum class Phase { Off, Waiting, Ready, Hold, Holding };

    void Show(const char* text);

    engine::NodeHandle root;
    engine::NodeHandle handLeft;
    engine::NodeHandle handRight;
    engine::Text* holdText = nullptr;
    Phase phase = Phase::Off;
    bool cornerRead = false;
    Autopilot::Corner corner;
    std::vector<Autopilot::Corner> corners;
};

} // namespace game
