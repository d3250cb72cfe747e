// Crash safety against the harness's own ledger. Each round is played from
// its seed alone (CrashRound.h); a failing round names its seed, and
// DG_CRASH_SEED=N replays just that one.
//
//   DG_CRASH_ROUNDS   rounds to play (default 12 on the embedded cloud store,
//                     4 on the Parse Server); the reliability run uses 340,
//                     some 1,000 kills
//   DG_CRASH_SEED     the first round's seed (default 20261225); round r
//                     plays seed + r

#include "CrashRound.h"
#include "GameRules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

int EnvInt(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

void PlayRounds(const crash::CloudTarget& cloud, int defaultRounds, const char* label)
{
    const crash::GameRules rules(DG_RES_DIR);
    const fs::path scratch = fs::temp_directory_path() / ("dg-crash-" + std::to_string(getpid()));
    const int rounds = EnvInt("DG_CRASH_ROUNDS", defaultRounds);
    const auto first = static_cast<std::uint32_t>(EnvInt("DG_CRASH_SEED", 20261225));
    int kills = 0, acknowledged = 0, inFlight = 0, unchanged = 0, moves = 0, bought = 0, merged = 0, gifts = 0,
        races = 0, won = 0, boosts = 0, claims = 0;
    std::map<std::string, int> where;
    for (int r = 0; r < rounds; ++r) {
        const crash::RoundReport report = crash::PlayRound(first + static_cast<std::uint32_t>(r), rules, cloud, scratch);
        kills += report.kills;
        acknowledged += report.foundAcknowledged;
        inFlight += report.foundInFlight;
        unchanged += report.foundUnchanged;
        moves += report.moves;
        bought += report.bought;
        merged += report.merged;
        gifts += report.gifts;
        races += report.races;
        won += report.won;
        boosts += report.boosts;
        claims += report.claims;
        for (const auto& at : report.kills_at) ++where[at];
        std::string faults;
        for (const auto& f : report.faults) faults += "\n  " + f;
        EXPECT_TRUE(report.faults.empty()) << "round with seed " << report.seed << " (replay it alone with DG_CRASH_SEED="
                                           << report.seed << " DG_CRASH_ROUNDS=1):" << faults;
    }
    fs::remove_all(scratch);
    std::cout << "[ crash    ] " << label << ": " << rounds << " rounds, " << kills << " kills; the file held the save "
              << "answered for " << acknowledged << " times, the one in flight " << inFlight << ", the launch's "
              << "starting save " << unchanged << "; " << moves << " moves: " << bought << " cars bought, " << merged
              << " merges, " << gifts << " gift boxes, " << races << " races (" << won << " won), " << boosts
              << " boosts, " << claims << " claims\n[ crash    ] kills:";
    for (const auto& [at, n] : where) std::cout << " " << at << " " << n << ";";
    std::cout << "\n";
}

std::map<std::string, std::string> ParseServerEnv()
{
    const char* dir = std::getenv("DG_PARSE_STATE_DIR");
    std::ifstream in(std::string(dir && *dir ? dir : DG_PARSE_STATE_DIR) + "/parse-server.env");
    std::map<std::string, std::string> values;
    for (std::string line; std::getline(in, line);)
        if (auto eq = line.find('='); eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

} // namespace

TEST(CrashSafety, EveryKillLeavesASaveTheLedgerAllows)
{
    PlayRounds({}, 12, "embedded cloud store");
}

// The same rounds with the REST client talking to the loopback Parse Server
// that CTest starts for the cloud tests.
TEST(CrashSafetyParseServer, EveryKillLeavesASaveTheLedgerAllows)
{
    auto env = ParseServerEnv();
    ASSERT_FALSE(env["DG_PARSE_URL"].empty()) << "no Parse Server (CTest starts one through its fixture)";
    PlayRounds({env["DG_PARSE_URL"], env["DG_PARSE_APP_ID"], env["DG_PARSE_REST_KEY"]}, 4, "Parse Server");
}
