#pragma once
// The car of the race in progress, for the race HUD and the autopilot. The
// race controller (GameMgr, app/) answers it and registers in ins while its
// start-scene node lives, so nothing below app/ names the controller.

namespace game {

class Player;

class RaceCar {
public:
    static inline RaceCar* ins = nullptr;

    virtual ~RaceCar() = default;

    // The controller of the car the last race placed; null before the first.
    virtual Player* CurrentPlayer() const = 0;
    // A car controller going away: the race must not keep it.
    virtual void ForgetPlayer(const Player& gone) = 0;

protected:
    RaceCar() = default;
    RaceCar(const RaceCar&) = default;
    RaceCar& operator=(const RaceCar&) = default;
};

} // namespace game
