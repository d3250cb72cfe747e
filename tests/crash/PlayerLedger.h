#pragma once
// The crash harness's own account of a player's progress: it starts from a
// save file, applies the start-up rules, and then follows every move the
// harness makes (purchases, merges, gift boxes, the bin, races won and lost,
// boosts, claims of offline and free gold) and every frame it runs (income
// ticks, boost countdowns, energy), by the game's rules as GameRules has
// them. It never reads the game's state: what it sees of the game is only
// what a player sees on screen (a car that appeared, a race's outcome, a
// gift box), and each such sighting is checked against what the rules allow.
//
// What it cannot know exactly it keeps as a set of allowed values: a car
// level the shop drew at random, gold when an income tick fell within a
// frame or two of a boost running out, a new player's id (the clock at its
// first start).

#include "GameRules.h"
#include "SaveFile.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>

namespace crash {

// Gold and the like: an exact decimal in the game, a range here (a single
// value unless a tick was ambiguous).
struct Money {
    double lo = 0;
    double hi = 0;
    void Add(double v) { lo += v; hi += v; }
    void Set(double v) { lo = hi = v; }
};

// Every saved key as the next save must write it.
struct ExpectedSave {
    std::string userId;              // empty: a new player's, a clock value within userIdFrom..userIdTo
    std::int64_t userIdFrom = 0, userIdTo = 0;
    Money gold, diamond, videoGetGold, offLineGetGold;
    int unlockCarLevel = 1;
    std::array<std::string, kSlots> pos{};
    int roadId = 1;
    std::string carModelId = "1";
    std::set<int> ranBuyCarId{1};
    int carAllLevel = 1;
    std::int64_t lastOutTime = 0;    // the clock when it saves, to a second or two
    int phyNum = kEnergyMax;
    bool phyMayBeOneLess = false;    // an energy point fell due within a few frames
    float speedDoubleSeconds = 0, speedThreeSecods = 0;
    bool speedIsAllDay = false;
    int carPosUnlockLevel = 1;
    int isFirstIn = 0;
    int saveCount = 0;
};

// How the save found on disk differs from one the ledger expects; empty
// when it matches.
std::string Differences(const StoredSave& found, const ExpectedSave& expected);

class PlayerLedger {
public:
    explicit PlayerLedger(const GameRules& rules) : rules(&rules) {}

    // A new process: the save it will find (fileExists false: none) and the
    // clock its start-up reads, to within `slack` seconds later.
    void Launch(const StoredSave& found, std::int64_t now, int slack);
    // The garage's first opening in this process: the stored cars come back
    // (gift boxes do not), a board without cars gets two of level 1.
    void GarageOpened();
    bool GarageEverOpened() const { return garageSeen; }

    // n frames of 1/60 s that the game stepped; garageOpen: whether the
    // garage screen was open for them. uncertain: the garage opened or
    // closed within these frames, so their ticks may or may not pay.
    void Frames(int n, bool garageOpen, bool uncertain = false);
    // Frames until the next income tick, and since the last one.
    int FramesToTick() const;
    int FramesSinceTick() const { return framesSinceTick; }

    // The player's moves, each with what the player then sees. Each returns
    // an empty text when the sighting fits the rules, else what is wrong.
    std::string Bought(int levelSeen);      // 0: no car came (a tip instead)
    std::string Merged(int from, int to);
    // A merge still flying: the shop's offer is drawn again only once it
    // lands, so a save now may hold the offer from before it as well.
    void OfferMayStillBe(const std::set<int>& before) { v.ranBuyCarId.insert(before.begin(), before.end()); }
    // A gift box goes to the first free slot of the moment it comes: now,
    // or `firstFreeBefore` when it came during the move (a dragged car still
    // holds its slot until it is dropped).
    std::string GiftAppeared(int slot, int firstFreeBefore);
    std::string GiftOpened(int slot, int levelSeen);
    std::string Scrapped(int slot);
    void TutorialDismissed() { v.isFirstIn = 1; }
    std::string RaceEnded(bool won);
    // "success", "full" or "diamonds": what the boost panel's diamond button
    // must answer now; then applies it.
    std::string BoostBought();
    void OfflineClaimed(int times);
    bool FreeCoinsWaiting() const { return v.videoGetGold.hi > 0; }
    std::string FreeCoinsClaimed(bool paid);

    // What a save made now writes, the clock reading `now`.
    ExpectedSave Expected(std::int64_t now) const;
    // A save the game made: the next one counts one more.
    void Saved() { ++v.saveCount; }
    // After a restart the ledger goes on from the save that was found
    // (one of the candidates it allowed), taken exactly as stored.
    const ExpectedSave& Values() const { return v; }
    // The board as the ledger has it: a level, "0" a gift box, "" empty.
    const std::array<std::string, kSlots>& Board() const { return v.pos; }
    bool SlotOpen(int slot) const { return slot >= 1 && slot <= rules->OpenSlots(v.carPosUnlockLevel); }
    int FirstEmptySlot() const;
    bool OfflineWaiting() const { return v.offLineGetGold.hi > 0; }

private:
    int Rate(float three, float dbl) const;
    void StepFrame(bool garageOpen, bool uncertain);
    void PayTick(bool uncertain);
    void AddToScore(int delta);
    void SetScoreHigh(int value);
    std::set<int> Offer() const;
    std::set<int> RandomLevels(int lowest) const;


    const GameRules* rules;
    ExpectedSave v;
    int score = 0;
    bool garageSeen = false;
    float tickCount = 0;
    int framesSinceTick = 0;
    float energyCount = 0;
    int framesSinceEnergy = 1000;
    int framesSinceBoostEnded = 1000;
};

} // namespace crash
