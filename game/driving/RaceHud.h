#pragma once
// What the car needs of the race HUD: the progress count and the nitro
// gauge. The HUD screen implements it beside its screen base; the car finds
// it on the open GameUI screen, so the car never depends on the HUD's class.

namespace game {

class RaceHud {
public:
    virtual ~RaceHud() = default;

    // One more floor touched.
    virtual void AddRoadCount() = 0;
    // Fraction of the track's floors touched.
    virtual float GetRoadCount() = 0;
    // Fills the nitro gauge by num (1 is a full gauge).
    virtual void CollectNit(float num) = 0;

protected:
    RaceHud() = default;
    RaceHud(const RaceHud&) = default;
    RaceHud& operator=(const RaceHud&) = default;
};

} // namespace game
