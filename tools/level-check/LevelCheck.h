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
};

class LevelCheck {
public:
    explicit LevelCheck(const std::filesystem::path& resourceRoot);
    ~LevelCheck();
    LevelCheck(const LevelCheck&) = delete;
    LevelCheck& operator=(const LevelCheck&) = delete;

    int StageCount() const;
    RaceOutcome Race(int stage, const std::string& carId);

    engine::World& GetWorld() { return *world; }

private:
    void Step();
    void EndRace();

    std::filesystem::path cloudDir;
    std::unique_ptr<engine::World> world;
    game::Autopilot* autopilot = nullptr;
};

} // namespace level_check
