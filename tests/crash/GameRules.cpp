/*
 * Loads the game's own JSON tables once, at construction, and answers rule lookups from the copies
 * in memory. The constructor passes each table through Rows(), which hands its rows over in number
 * order; the lookups then only index or scan the vectors. An unreadable file, or a row lacking a
 * field that is read, throws out of the constructor.
 */
#include "GameRules.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>
#include <string>

namespace crash {
namespace {

nlohmann::json Table(const char* resDir, const char* name)
{
    const std::string path = std::string(resDir) + "/Cfg/" + name + ".json";
    std::ifstream in(path);
    if (!in) throw std::runtime_error("GameRules: cannot read " + path);
    return nlohmann::json::parse(in);
}

// Rows keyed "1", "2", ... in order, as the game reads them.
template <typename Each>
void Rows(const nlohmann::json& table, Each each)
{
    // Stops at the first number that has no row, so a gap in the numbering would hide the rows
    // after it.
    for (std::size_t i = 1; table.contains(std::to_string(i)); ++i) each(i, table.at(std::to_string(i)));
}

} // namespace

GameRules::GameRules(const char* resDir)
{
    // An unused entry 0 lets row N sit at index N, here and in the garage and rewards vectors. The
    // offline and steps vectors have none, so their row 1 is at index 0.
    carLevels.resize(1);
    Rows(Table(resDir, "car_level"), [&](std::size_t, const nlohmann::json& row) {
        carLevels.push_back({row.at("costs").get<double>(), row.at("coins").get<double>()});
    });
    Rows(Table(resDir, "car_attr"), [&](std::size_t i, const nlohmann::json&) { carLevelCount = static_cast<int>(i); });
    garage.resize(1);
    Rows(Table(resDir, "garage"), [&](std::size_t, const nlohmann::json& row) {
        garage.push_back({row.at("need_carlv").get<int>(), row.at("nums").get<int>()});
    });
    Rows(Table(resDir, "offline"), [&](std::size_t, const nlohmann::json& row) {
        offline.push_back({row.at("min_time").get<double>(), row.at("max_time").get<double>(),
                           row.at("rewardRate").get<double>()});
    });
    Rows(Table(resDir, "proceed"), [&](std::size_t, const nlohmann::json& row) {
        steps.push_back({row.at("time").get<int>(), row.at("rate").get<int>() == 3});
    });
    rewards.resize(1);
    Rows(Table(resDir, "road_new"), [&](std::size_t, const nlohmann::json& row) {
        rewards.push_back(row.at("reward").get<int>());
    });
}

int GameRules::GarageStage(int score) const
{
    // The last stage whose need is met wins, and the result is never below 1: with needs 0, 10 and
    // 25, a score of 12 gives stage 2.
    int stage = 1;
    for (std::size_t i = 1; i < garage.size(); ++i)
        if (score >= garage[i].need) stage = static_cast<int>(i);
    return stage;
}

int GameRules::StageReward(int stage) const
{
    // The harness plays within the table (past it the game repeats its last
    // rows, which this ledger does not model).
    if (stage < 1 || stage >= static_cast<int>(rewards.size()))
        throw std::out_of_range("GameRules::StageReward(): stage " + std::to_string(stage) + " is past the table");
    return rewards[static_cast<std::size_t>(stage)];
}

} // namespace crash
