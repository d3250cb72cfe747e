#pragma once
// Drives the race like a good player: it reads the laid track for its
// corners and, as the car comes up to each one, presses the drift control
// that swings it into the next run, then lets go once the turn is done. It
// goes through the race HUD's own control operations, so the car sees
// exactly what a finger would give it. Put it on any node of the scene; it
// acts while a race is live and the HUD is open.

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/NodeHandle.h"

#include <vector>

namespace engine {
class Node;
}

namespace game {

class DriftControls;
class Player;
class UIBase;

class Autopilot : public engine::Component {
public:
    // Where the car must turn: the corner cell's centre, and which way.
    struct Corner {
        engine::Vec3 centre;
        // From the -Z run into a -X run (else from -X into -Z).
        bool toLeftRunning = false;
    };

    // The corners of a laid track, in track order. A corner is the floor
    // where the run changes axis; the end floor (set aside from its cell) is
    // not one.
    static void FindCorners(const std::vector<engine::NodeHandle>& floors, std::vector<Corner>& out);
    // The car, moving straight, has come up to the point where a press
    // swings it round this corner onto the next run's middle line.
    static bool IsTurnDue(const Corner& corner, const Player& car);

    // One frame's decision for this car on this HUD.
    void Drive(DriftControls& hud, Player& car);
    // Forget the track and any press: the next Drive reads the laid floors
    // anew. Floors come back from the pool, so a new track can start with
    // the very nodes of the last one.
    void Reset();

    // Drift presses made since the component was added.
    int presses = 0;

protected:
    void Awake() override;
    void Update(float dt) override;

private:
    enum class Held { None, Left, Right };

    // The next corner the car has not yet passed for its heading, or null.
    const Corner* NextCorner(engine::Vec3 at, bool headingMinusZ) const;
    void Release(DriftControls& hud);
    // The HUD screen's drift controls. The screen stays the same object
    // from race to race, and a cross-cast every frame costs more than the
    // screen's look-up: the cast is made again only for another screen (or
    // another node at the same address).
    DriftControls* ControlsOf(UIBase* screen);

    UIBase* castScreen = nullptr;
    engine::NodeHandle castNode;
    DriftControls* castControls = nullptr;
    std::vector<Corner> corners;
    bool cornersRead = false;
    Held held = Held::None;
};

} // namespace game
