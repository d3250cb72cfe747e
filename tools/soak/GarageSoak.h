#pragma once
// The idle garage left running: a board of the best cars earning every five
// seconds, gift boxes opened as they turn up and their cars scrapped, a car
// bought now and then, an income boost bought with diamonds every hour and
// a save every hour. Every frame the gold is checked: never negative, never
// past the largest decimal, never less than before but by a purchase.
//
// Then the gold is pushed up to the largest decimal and must stop there
// exactly, show its short text in the header, survive a purchase and come
// back from the store after a restart.

#include "engine/core/Decimal.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace soak {

class SoakGame;

struct GarageTally {
    std::int64_t frames = 0;
    int incomeTicks = 0;
    int giftsOpened = 0;
    int carsScrapped = 0;
    int carsBought = 0;
    int boostsBought = 0;
    int saves = 0;
};

class GarageSoak {
public:
    // Slots of the board: all open, the last one kept for gift boxes and
    // purchases, the others holding cars of the best level.
    static constexpr int kFreeSlot = 12;

    // Writes the save of a player far into the game into dataDir: the best
    // level reached, every slot open, the best cars on all but the last
    // slot, diamonds for the boosts, last seen at nowSeconds. Nothing of
    // the game runs; the save is what the game finds at its next start.
    static void SeedSave(const std::filesystem::path& dataDir, std::int64_t nowSeconds);

    explicit GarageSoak(SoakGame& game);

    // Checks that the game started into the seeded garage.
    void Start();
    // Plays the garage for this many simulated seconds.
    void Run(double seconds);

    // Pushes the gold to just below the largest decimal and keeps earning:
    // it must stop at the maximum exactly, keep its header text, pay for a
    // car and climb back, and be saved. Returns the header text.
    std::string SaturateGold();
    // On a game restarted (after an absence) on the saved store: the gold
    // comes back as the store can hold the maximum, and the offline
    // earnings and the income take it to the maximum again, no further.
    static void CheckReload(SoakGame& reloaded, const std::string& headerText);

    const GarageTally& Tally() const { return tally; }

private:
    void Step();
    void CheckGold(const char* when);
    void PlayFreeSlot();
    void BuyCar();
    void BuyBoost();
    engine::Decimal BoardIncome() const;

    SoakGame& game;
    GarageTally tally;
    engine::Decimal lastGold;
    // A purchase since the last check: the gold may fall once.
    bool purchased = false;
    // The free slot's record and the frame it last changed.
    std::int64_t freeSlotSince = 0;
    std::string freeSlotRecord;
};

} // namespace soak
