/*
 * Plays one round as a loop of launches, with a single generator, seeded from the round's seed,
 * drawing the first save, the clocks, the moves and the kill points. Two things carry over between
 * launches: the ledger, and `found`, the save last read from disk, which sets the next clock and
 * is what the start-up is told to expect. Each launch collects in `candidates` the saves the file
 * may hold, kills the game and compares the file with them. Adding, removing or reordering a draw
 * changes what an existing seed plays.
 */
#include "CrashRound.h"

#include "CrashPlayer.h"
#include "GameRules.h"
#include "PlayerLedger.h"
#include "SaveFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace crash {
namespace {

namespace fs = std::filesystem;

// Both ends are inclusive and lo must not exceed hi. The standard library chooses the
// distribution's algorithm, so a seed gives the same rolls only with the same library.
int Roll(std::mt19937& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

// A save of some progress: a board of cars within the open slots, gift
// boxes, money, a stage, energy below full, boosts, and gold waiting in the
// free coins and the offline panels, so that every saved key has somewhere
// to go.
StoredSave SeededSave(std::mt19937& rng, const GameRules& rules, std::int64_t lastOut)
{
    StoredSave s;
    s.fileExists = true;
    s.userId = std::to_string(lastOut - Roll(rng, 86400, 86400 * 60));
    const int best = Roll(rng, 2, 14);
    std::vector<int> levels;
    const int cars = Roll(rng, 2, 5);
    for (int i = 0; i < cars; ++i) levels.push_back(Roll(rng, 1, best));
    levels.push_back(best);
    int score = 0;
    for (int level : levels) score += GameRules::Weight(level);
    // The score is at least the summed weight of the cars drawn, and the stage and the open slots
    // follow from it, so the three agree under the rules.
    s.carAllLevel = score + Roll(rng, 0, 6);
    s.carPosUnlockLevel = rules.GarageStage(s.carAllLevel);
    const int open = rules.OpenSlots(s.carPosUnlockLevel);
    std::vector<std::string> slots(kSlots);
    std::vector<int> free;
    for (int i = 0; i < open; ++i) free.push_back(i);
    std::shuffle(free.begin(), free.end(), rng);
    for (std::size_t i = 0; i < levels.size() && i < free.size(); ++i) slots[static_cast<std::size_t>(free[i])] = std::to_string(levels[i]);
    if (levels.size() < free.size() && Roll(rng, 0, 1)) slots[static_cast<std::size_t>(free[levels.size()])] = "0";
    // Each slot ends in "|", empty ones too, so an entry's position gives its slot: "3", "" and
    // "0" become "3||0|".
    for (const auto& e : slots) s.posCarId += e + "|";
    s.unlockCarLevel = std::min(kCarLevelMax, best + Roll(rng, 0, 2));
    s.carModelId = std::to_string(Roll(rng, 1, s.unlockCarLevel));
    s.ranBuyCarId = Roll(rng, 1, std::max(1, best - 1));
    s.gold = static_cast<float>(Roll(rng, 0, 400000));
    s.diamond = static_cast<float>(Roll(rng, 0, 40));
    s.videoGetGold = Roll(rng, 0, 2) ? static_cast<float>(Roll(rng, 1, 5000)) : 0.0f;
    s.offLineGetGold = Roll(rng, 0, 3) == 0 ? static_cast<float>(Roll(rng, 1, 20000)) : 0.0f;
    s.roadId = Roll(rng, 1, 60);
    s.lastOutTime = std::to_string(lastOut);
    s.phyNum = Roll(rng, 0, 29);
    s.speedDoubleSeconds = Roll(rng, 0, 1) ? static_cast<float>(Roll(rng, 0, 1500)) : 0.0f;
    s.speedThreeSecods = Roll(rng, 0, 2) == 0 ? static_cast<float>(Roll(rng, 0, 900)) : 0.0f;
    s.speedIsAllDay = Roll(rng, 0, 3) == 0;
    s.isFirstIn = Roll(rng, 0, 9) == 0 ? 0 : 1;
    s.saveCount = Roll(rng, 0, 50);
    return s;
}

// A clock for the next start, some absence after the last save: minutes,
// hours or days. Absences that put a rule's threshold within a few seconds
// are moved, since the second the start-up reads is known only to one.
std::int64_t NextClock(std::mt19937& rng, std::int64_t last)
{
    for (;;) {
        std::int64_t away = 0;
        switch (Roll(rng, 0, 3)) {
        case 0: away = Roll(rng, 5, 590); break;
        case 1: away = Roll(rng, 620, 7200); break;
        case 2: away = Roll(rng, 7200, 86400); break;
        default: away = Roll(rng, 86400, 3 * 86400); break;
        }
        const std::int64_t now = last + away;
        bool nearEdge = away % kEnergyPeriod < 3 || away % kEnergyPeriod > kEnergyPeriod - 3;
        // Each edge times 360 is a number of seconds past the grace: 5 gives 1800, so absences
        // from grace + 1797 to grace + 1803 are drawn again. Edge 0 covers the end of the grace
        // itself.
        for (const double edge : {0.0, 5.0, 10.0, 20.0, 40.0, 80.0, 160.0, 240.0})
            nearEdge = nearEdge || std::llabs(away - kOfflineGrace - static_cast<std::int64_t>(edge * 360)) < 4;
        // Epoch days turn at 00:00 UTC; a clock less than five seconds from midnight on either
        // side is drawn again.
        nearEdge = nearEdge || now % 86400 < 5 || now % 86400 > 86400 - 5;
        if (!nearEdge) return now;
    }
}

// The start-up never writes progress: a kill before the first save of a
// launch finds what the launch started from. Only the cloud object's id may
// have been added.
bool Unchanged(const StoredSave& a, const StoredSave& b)
{
    StoredSave x = a, y = b;
    x.yunId = y.yunId;
    x.fileExists = y.fileExists;
    const auto key = [](const StoredSave& s) {
        // The tuple holds references into x and y, and the floats must match exactly, since no
        // rewrite is expected. A field left out of this list can change without being noticed.
        return std::tie(s.userId, s.gold, s.diamond, s.videoGetGold, s.offLineGetGold, s.unlockCarLevel, s.posCarId,
                        s.roadId, s.carModelId, s.ranBuyCarId, s.carAllLevel, s.lastOutTime, s.phyNum,
                        s.speedDoubleSeconds, s.speedThreeSecods, s.speedIsAllDay, s.carPosUnlockLevel, s.isFirstIn,
                        s.saveCount);
    };
    return key(x) == key(y);
}

void WriteCloudSettings(const fs::path& home, const CloudTarget& cloud)
{
    if (cloud.url.empty()) return;
    const fs::path folder = home / "config" / "drift-garage";
    fs::create_directories(folder);
    std::ofstream(folder / "cloud.json") << nlohmann::json{{"url", cloud.url}, {"appId", cloud.appId}, {"key", cloud.key}}.dump();
    fs::permissions(folder / "cloud.json", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
}

std::string AdId(std::uint32_t seed)
{
    char text[64];
    // The low 24 bits of the seed and of the process id fill the last twelve digits: seed 20261225
    // is 0x1352969 and gives 352969. The id stays the same for all launches of a round, but
    // differs between test processes, so a replay does not repeat it.
    std::snprintf(text, sizeof text, "c7a5e1d2-0b3c-4d5e-8f60-%06x%06x", seed & 0xffffff, static_cast<unsigned>(getpid()) & 0xffffff);
    return text;
}

} // namespace

RoundReport PlayRound(std::uint32_t seed, const GameRules& rules, const CloudTarget& cloud, const fs::path& scratch)
{
    RoundReport report;
    report.seed = seed;
    std::mt19937 rng(seed);
    const fs::path home = scratch / ("round-" + std::to_string(seed));
    const fs::path saveFolder = home / "data" / "drift-garage";
    fs::remove_all(home);
    WriteCloudSettings(home, cloud);

    // Somewhere in 2026-2027, at a random time of day.
    std::int64_t clock = 1767225600 + Roll(rng, 0, 360) * 86400LL + Roll(rng, 0, 86399);
    StoredSave found;
    if (Roll(rng, 0, 4) != 0) {
        found = SeededSave(rng, rules, clock - Roll(rng, 30, 20000));
        WriteSave(saveFolder, found);
    }
    PlayerLedger ledger(rules);
    const int launches = Roll(rng, 2, 4);
    for (int launch = 0; launch < launches; ++launch) {
        // The clock moves on from the time in the save, not from the previous launch's clock. With
        // no save yet there is no such time, so a first launch killed before saving is followed by
        // another at the same clock.
        clock = found.lastOutTime.empty() ? clock : NextClock(rng, std::stoll(found.lastOutTime));
        const std::vector<std::string> args{"--clock-start", std::to_string(clock), "--ad-id", AdId(seed), "--autopilot"};
        // Order matters: the first entry is the save the game answered for, the second the one
        // still being written. Left empty, it means the launch asked for no save and the file must
        // still hold what the launch found.
        std::vector<ExpectedSave> candidates;
        std::string at;
        {
            GameProcess game(home, args);
            CrashPlayer player(game, ledger, rng, clock);
            player.ExpectCloud(cloud.url.empty() ? "local" : "rest");
            // Of 100 values, 8 kill within the start-up and 8 right after it. The next 24 kill at
            // the offline panel, but only if it is open; otherwise they join the remaining 60 in
            // the garage branch. StartUp() runs inside the condition chain, so every value from 8
            // up goes through it first.
            const int where = Roll(rng, 0, 99);
            if (where < 8) {
                at = "start-up";
                player.StartUpFrames(Roll(rng, 0, 6));
            } else if (!player.StartUp(found)) {
                report.faults.push_back("launch " + std::to_string(launch) + ": the start-up did not finish");
                at = "hung start-up";
            } else if (where < 16) {
                // The cloud write of this launch is out now.
                at = "upload";
            } else if (where < 40 && player.OfflinePanelOpen()) {
                // The offline gold still waits to be claimed.
                at = "offline panel";
                candidates = {player.Save()};
                if (Roll(rng, 0, 1)) {
                    at += " while saving";
                    candidates.push_back(player.PostSave());
                    // Up to 3 ms of delay spreads the kills over the write. The seed repeats the
                    // delay, but not the exact point the write has reached.
                    std::this_thread::sleep_for(std::chrono::microseconds(Roll(rng, 0, 3000)));
                }
            } else {
                player.ToGarage();
                const int saves = Roll(rng, 1, 3);
                for (int i = 0; i < saves; ++i) {
                    for (int m = Roll(rng, 1, 3); m > 0; --m) player.Act();
                    candidates = {player.Save()};
                }
                switch (Roll(rng, 0, 4)) {
                case 0: at = "merge"; player.StartMerge(); break;
                case 1: at = "race"; player.StartRace(std::uniform_real_distribution<double>(0.5, 4.0)(rng)); break;
                case 2: at = "panel"; player.OpenPanel(); break;
                default: at = "garage"; player.Act(); break;
                }
                // The move just started comes after the last answered save. Case 0 kills without
                // saving it, so the older save must be found; case 1 replaces the candidate, so
                // the older one no longer counts; the other two cases append, so either may be
                // found.
                switch (Roll(rng, 0, 3)) {
                case 0: break;
                case 1:
                    // Killed once the save has answered, the move still under way.
                    at += " after saving";
                    candidates = {player.PauseSave()};
                    break;
                default:
                    at += " while saving";
                    candidates.push_back(player.PostSave());
                    std::this_thread::sleep_for(std::chrono::microseconds(Roll(rng, 0, 3000)));
                    break;
                }
            }
            // The game must be dead before the file is read below, or it could still be writing.
            // The player's faults and counts are taken here because it goes out of scope with the
            // block.
            game.Kill();
            for (const auto& f : player.Faults()) report.faults.push_back("launch " + std::to_string(launch) + ": " + f);
            report.moves += player.moves;
            report.bought += player.bought;
            report.merged += player.merged;
            report.gifts += player.gifts;
            report.races += player.races;
            report.won += player.won;
            report.boosts += player.boosts;
            report.claims += player.claims;
        }
        ++report.kills;
        report.kills_at.push_back(at);
        const StoredSave now = ReadSave(saveFolder);
        std::string why;
        bool matched = false;
        if (candidates.empty()) {
            matched = Unchanged(now, found);
            if (matched) ++report.foundUnchanged;
            else why = " the start-up changed the save";
        } else {
            for (std::size_t i = 0; i < candidates.size() && !matched; ++i) {
                const std::string d = Differences(now, candidates[i]);
                if (d.empty()) {
                    matched = true;
                    ++(i == 0 ? report.foundAcknowledged : report.foundInFlight);
                } else {
                    why += i == 0 ? "\n  against the save answered for:" : "\n  against the save in flight:";
                    why += d;
                }
            }
        }
        if (!matched)
            report.faults.push_back("launch " + std::to_string(launch) + ", killed at " + at +
                                    ": the save file holds no save the ledger allows:" + why);
        // After a fault the ledger and the file may disagree, so further launches would only
        // report consequences of the first one.
        if (!report.faults.empty()) break;
        // The next launch starts from what the disk held, not from the candidate it matched, so
        // anything the comparison lets differ, such as an added cloud id, is carried along.
        found = now;
    }
    fs::remove_all(home);
    return report;
}

} // namespace crash
