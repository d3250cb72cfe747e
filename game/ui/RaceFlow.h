#pragma once
// The race controller as the folders below app/ see it: the race-wide flags
// and the steps of a race that the screens and the car set off. GameMgr
// (app/) is the one implementation and carries the flags as its own; it
// registers in ins while its start-scene node lives, so the screens, the car
// and the ad manager reach the race without naming app/'s classes.

#include <string>

namespace game {

class RaceFlow {
public:
    static inline RaceFlow* ins = nullptr;

    virtual ~RaceFlow() = default;

    // The one revive of this race has been used.
    bool isRevive = false;
    // Race live: the car is racing and its events count.
    bool isPlay = false;
    // Which screen a rewarded video pays: 1 result, 2 revive, 3 boost, 4 offline,
    // 5 the reward box.
    int admobIndex = 0;

    // Builds and opens a race for the car id, ending in the HUD's countdown.
    virtual void StartGame(const std::string& carLevel) = 0;
    // "Go!": the race is live and the car drives.
    virtual void StarPlay() = 0;
    // After a revive video: the race resumes through a new countdown.
    virtual void ReGame() = 0;
    // Tears the race down and opens the garage.
    virtual void CloseGame() = 0;

protected:
    RaceFlow() = default;
    RaceFlow(const RaceFlow&) = default;
    RaceFlow& operator=(const RaceFlow&) = default;
};

} // namespace game
