#pragma once
// Plays the real game through the automation protocol as a player would
// (buttons and drags; races drive themselves) and keeps the ledger in step
// with every move and every frame it runs. Income ticks make gold depend on
// the frame a move lands in, so no move is made within a few frames of a
// tick: each tick then pays for a board the ledger knows.
//
// Whatever the player sees that contradicts the ledger (a car that should
// not be there, a tip that should not show) is recorded as a fault.

#include "../e2e/GameProcess.h"
#include "PlayerLedger.h"

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace crash {

class CrashPlayer {
public:
    using Json = GameProcess::Json;

    CrashPlayer(GameProcess& game, PlayerLedger& ledger, std::mt19937& rng, std::int64_t clockStart);

    // Steps single frames until the start-up is through (the garage, the
    // first launch's race or the offline panel shows); tells the ledger the
    // save it will find. False when it did not come up in time.
    bool StartUp(const StoredSave& found);
    // The cloud backend the start-up must report ("local" or "rest").
    void ExpectCloud(std::string backend) { expectedCloud = std::move(backend); }
    // Only a few frames of it, for a kill during the start-up.
    void StartUpFrames(int frames);

    // One random move in the garage (or a race); ends in the garage.
    void Act();
    // Whatever the start-up opened (the tutorial race, the offline panel),
    // until the garage shows.
    void ToGarage();
    // A save the game answers for: the ledger's values as of now.
    ExpectedSave Save();
    // The save a pause posted now writes, then the pause is posted: the
    // caller kills the game while it may still be writing.
    ExpectedSave PostSave();
    // A pause whose save has answered, and nothing after it: the kill that
    // follows must find exactly this save.
    ExpectedSave PauseSave();

    // Whether the offline panel is up (the start-up opens it when offline
    // gold waits): a save now holds the unclaimed gold.
    bool OfflinePanelOpen();
    // The moves a kill can land in the middle of.
    void StartMerge();
    void StartRace(double seconds);
    void OpenPanel();

    std::int64_t Now() const;
    const std::vector<std::string>& Faults() const { return faults; }
    int moves = 0, bought = 0, merged = 0, gifts = 0, races = 0, won = 0, boosts = 0, claims = 0;

private:
    Json State();
    // Runs n frames; the ledger steps them with the garage as it was.
    void Run(int n);
    // Moves the next income tick out of the next `span` frames.
    void Clear(int span);
    bool Tap(const std::string& node);
    bool Drag(int from, const std::string& to, int frames);
    // Compares the garage on screen with the ledger's board; gift boxes that
    // turned up are entered first.
    void CheckBoard(const Json& state, const char* after);
    // The first free slot before the move under way.
    int firstFreeBefore = 0;
    void Fault(const std::string& what);
    bool GarageOpen(const Json& state) const;
    std::string TopScreen(const Json& state) const;

    void Buy();
    void Merge();
    std::vector<std::pair<int, int>> MergePairs() const;
    void OpenGift();
    void Scrap();
    void Race();
    void FinishRace();
    void Boost();
    void FreeCoins();
    void Offline();

    GameProcess& game;
    PlayerLedger& ledger;
    std::mt19937& rng;
    std::int64_t clockStart;
    long long frame = 0;
    bool garageOpen = false;
    std::vector<std::string> faults;
    std::string expectedCloud = "local";
};

} // namespace crash
