// level-check: races every stage of road_new with chosen cars, headless
// with real physics and the autopilot driving, and prints who won and who
// fell where. Exits 1 when a stage cannot be won by one of the cars.

#include "LevelCheck.h"

#include "engine/core/Log.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    CLI::App app{"Races the stages with the autopilot and reports which can be won."};
    std::vector<int> stages;
    std::vector<std::string> cars{"1", "30"};
    std::string resourceDir = DG_RES_DIR;
    app.add_option("--stages", stages, "Stages to race (default: every stage)")->delimiter(',');
    app.add_option("--cars", cars, "Car levels that must win each stage (default: 1,30)")->delimiter(',');
    app.add_option("--res-dir", resourceDir, "Folder of the game's resources")->check(CLI::ExistingDirectory);
    CLI11_PARSE(app, argc, argv);

    // The game's own log lines would drown the table.
    engine::log::SetConsoleLevel(engine::log::Level::Warn);
    try {
        level_check::LevelCheck check(resourceDir);
        if (stages.empty())
            for (int s = 1; s <= check.StageCount(); ++s) stages.push_back(s);
        int failures = 0;
        std::printf("%-6s %-4s %-24s %8s\n", "stage", "car", "result", "time");
        for (int stage : stages) {
            if (stage < 1 || stage > check.StageCount()) {
                std::fprintf(stderr, "level-check: no stage %d (the table has %d)\n", stage, check.StageCount());
                return 2;
            }
            for (const std::string& car : cars) {
                const level_check::RaceOutcome r = check.Race(stage, car);
                std::string result = r.won ? "won" : "fell at floor " + std::to_string(r.floors) + "/" + std::to_string(r.floorsTotal);
                std::printf("%-6d %-4s %-24s %7.1fs\n", stage, car.c_str(), result.c_str(), r.seconds);
                std::fflush(stdout);
                if (!r.won) ++failures;
            }
        }
        std::printf("%d of %zu races lost\n", failures, stages.size() * cars.size());
        return failures == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "level-check: %s\n", e.what());
        return 2;
    }
}
