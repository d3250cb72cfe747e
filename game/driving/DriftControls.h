#pragma once
// The race HUD's drift controls as the autopilot works them: pressed and
// released as a finger would, and held back while the start countdown runs.
// The HUD screen implements it beside its screen base; the autopilot finds it
// on the open GameUI screen, so driving never depends on the HUD's class.

namespace game {

class DriftControls {
public:
    virtual ~DriftControls() = default;

    // Left control pressed / right control pressed.
    virtual void LeftDirt() = 0;
    virtual void RightDrift() = 0;
    // Left control released / right control released.
    virtual void RightDriftUp() = 0;
    virtual void LeftDirtUp() = 0;
    // The start countdown runs: the car waits for "Go!".
    virtual bool IsCountingDown() const = 0;

protected:
    DriftControls() = default;
    DriftControls(const DriftControls&) = default;
    DriftControls& operator=(const DriftControls&) = default;
};

} // namespace game
