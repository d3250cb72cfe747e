// level-check: races every stage of road_new with chosen cars, headless
// with real physics and the autopilot driving, and prints who won and who
// fell where. Exits 1 when a stage cannot be won by one of the cars.

#include "LevelCheck.h"

#include "engine/core/Log.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

// One line per stage and car; a car whose window is shorter than that of a
// lower car on the same stage (by more than a frame) is a failure.
int PrintPressWindows(level_check::LevelCheck& check, const std::vector<int>& stages, const std::vector<std::string>& cars)
{
    std::printf("%-6s %-4s %7s %10s %10s %8s\n", "stage", "car", "speed", "window", "from (m)", "to (m)");
    int failures = 0;
    for (int stage : stages) {
        double shortest = 0;
        bool any = false;
        for (const std::string& car : cars) {
            const level_check::PressWindow w = check.MeasurePressWindow(stage, car);
            if (!w.found) {
                std::printf("%-6d %-4s %7.1f %10s\n", stage, car.c_str(), w.speed, "none");
                ++failures;
                continue;
            }
            const bool shorter = any && w.seconds < shortest - 1.5 / 60;
            std::printf("%-6d %-4s %7.1f %9.2fs %10.1f %8.1f%s\n", stage, car.c_str(), w.speed, w.seconds, w.earliest,
                        w.latest, shorter ? "  shorter than a worse car's" : "");
            std::fflush(stdout);
            if (shorter) ++failures;
            shortest = any ? std::min(shortest, w.seconds) : w.seconds;
            any = true;
        }
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Races the stages with the autopilot and reports which can be won."};
    std::vector<int> stages;
    std::vector<std::string> cars{"1", "30"};
    std::string resourceDir = DG_RES_DIR;
    app.add_option("--stages", stages, "Stages to race (default: every stage)")->delimiter(',');
    app.add_option("--cars", cars, "Car levels that must win each stage (default: 1,30)")->delimiter(',');
    app.add_option("--res-dir", resourceDir, "Folder of the game's resources")->check(CLI::ExistingDirectory);
    bool pressWindow = false;
    app.add_flag("--press-window", pressWindow,
                 "Measure instead how long a press still takes each car through each stage's first corner; "
                 "fails when a better car's window is shorter than a worse car's");
    CLI11_PARSE(app, argc, argv);

    // The game's own log lines would drown the table.
    engine::log::SetConsoleLevel(engine::log::Level::Warn);
    try {
        level_check::LevelCheck check(resourceDir);
        if (stages.empty())
            for (int s = 1; s <= check.StageCount(); ++s) stages.push_back(s);
        for (int stage : stages)
            if (stage < 1 || stage > check.StageCount()) {
                std::fprintf(stderr, "level-check: no stage %d (the table has %d)\n", stage, check.StageCount());
                return 2;
            }
        if (pressWindow) return PrintPressWindows(check, stages, cars);
        int failures = 0;
        double raced = 0, wall = 0;
        std::printf("%-6s %-4s %-24s %8s\n", "stage", "car", "result", "time");
        for (int stage : stages) {
            for (const std::string& car : cars) {
                const level_check::RaceOutcome r = check.Race(stage, car);
                std::string result = r.won ? "won" : "fell at floor " + std::to_string(r.floors) + "/" + std::to_string(r.floorsTotal);
                std::printf("%-6d %-4s %-24s %7.1fs\n", stage, car.c_str(), result.c_str(), r.seconds);
                std::fflush(stdout);
                if (!r.won) ++failures;
                raced += r.seconds;
                wall += r.wallSeconds;
            }
        }
        std::printf("%d of %zu races lost\n", failures, stages.size() * cars.size());
        // Measured by the clock on the wall, so on a busy machine it reads low.
        std::printf("%.1f s raced in %.3f s of wall time: %.0fx real time (laying, countdown, result screen and the way "
                    "back to the garage included)\n",
                    raced, wall, wall > 0 ? raced / wall : 0.0);
        return failures == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "level-check: %s\n", e.what());
        return 2;
    }
}
