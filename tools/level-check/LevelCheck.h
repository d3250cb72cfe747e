#pragma once
// Races one stage with one car, headless with real physics, the autopilot
// at the wheel: the whole game as it runs, from the start scene, on a save
// that lives in memory only.

#include "engine/world/World.h"

#include <filesystem>
#include <memory>
#include <string>

namespace game {
class Autopilot;
}

namespace level_check {

struct RaceOutcome {
    bool won = false;
    // Floors counted by the HUD when the race ended.
    int floors = 0;
    int floorsTotal = 0;
    // Game seconds from "Go!" to the end floor, or to the fall.
    double seconds = 0;
    // Wall seconds of all of it as a player has it: laying the track, the
    // countdown, the race, the wait for the result (or revive) screen and
    // the way back to the garage.
    double wallSeconds = 0;
};

// The span of time in which a press of the drift control still takes the
// car through the stage's first corner: pressed at any frame of it (and
// held until the turn is done, as a player holds it), the car comes out on
// the run after the corner and drives on there; pressed a frame before or
// after, it does not.
struct PressWindow {
    bool found = false;
    double seconds = 0;
    // The window's first and last press, in metres before the corner cell's
    // centre along the run into it (negative: past the centre).
    double earliest = 0;
    double latest = 0;
    // The car's cruise speed coming up to the corner.
    double speed = 0;
};

class LevelCheck {
public:
    explicit LevelCheck(const std::filesystem::path& resourceRoot);
    ~LevelCheck();
    LevelCheck(const LevelCheck&) = delete;
    LevelCheck& operator=(const LevelCheck&) = delete;

    int StageCount() const;
    RaceOutcome Race(int stage, const std::string& carId);
    // Races the stage's start once per press frame around its first corner,
    // without the autopilot.
    PressWindow MeasurePressWindow(int stage, const std::string& carId);

    engine::World& GetWorld() { return *world; }

private:
    void Step();
    void EndRace();
    // StartGame on the stage with the car, then frames until "Go!".
    void StartRace(int stage, const std::string& carId);

    std::filesystem::path cloudDir;
    std::unique_ptr<engine::World> world;
    game::Autopilot* autopilot = nullptr;
};

} // namespace level_check
