#pragma once
// One round of the crash-safety harness, replayable from its seed alone: a
// fresh save folder (empty, for a first launch, or holding a save the harness
// wrote), then several launches of the real game, each killed with SIGKILL at
// an instant the seed picks: a few frames into the start-up, while the cloud
// upload is out, in the middle of a merge, a race or an open panel, or while
// a save is being written. After each kill the save file is read from disk
// and must be exactly one save the ledger allows: the last one the game
// answered for, or the one the kill raced against. The next launch goes on
// from the one found.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace crash {

class GameRules;

// Where the game keeps its cloud copy: the embedded store in the save's home,
// or a Parse Server (the REST client), given by its URL and keys.
struct CloudTarget {
    std::string url;  // empty: the embedded store
    std::string appId;
    std::string key;
};

struct RoundReport {
    std::uint32_t seed = 0;
    int kills = 0;
    int foundAcknowledged = 0;
    int foundInFlight = 0;
    int foundUnchanged = 0;
    int moves = 0, bought = 0, merged = 0, gifts = 0, races = 0, won = 0, boosts = 0, claims = 0;
    // How each launch ended, in order ("start-up", "upload", "merge", ...).
    std::vector<std::string> kills_at;
    // Mismatches and sightings that contradict the ledger; empty: a clean round.
    std::vector<std::string> faults;
};

RoundReport PlayRound(std::uint32_t seed, const GameRules& rules, const CloudTarget& cloud,
                      const std::filesystem::path& scratch);

} // namespace crash
