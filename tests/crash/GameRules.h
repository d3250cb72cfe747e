#pragma once
// The game's rules as the crash harness understands them, written from the
// rules of play and the shipped tables rather than from the game's code:
// prices and incomes, garage stages, offline brackets, boost steps, stage
// rewards. The harness's ledger (PlayerLedger) uses these to work out what
// every saved key must hold after the moves it made.

#include <array>
#include <cstdint>
#include <vector>

namespace crash {

inline constexpr int kCarLevelMax = 30;
inline constexpr int kSlots = 12;
inline constexpr int kEnergyMax = 30;
inline constexpr int kEnergyPeriod = 300;   // seconds per energy point
inline constexpr int kOfflineGrace = 600;   // seconds of absence that earn nothing
inline constexpr int kBoostStepPrice = 3;   // diamonds per boost step
inline constexpr double kIncomePeriod = 5;  // seconds between income ticks
inline constexpr int kFreeCoinsCapTicks = 120;

struct OfflineBracket {
    double minTime = 0;
    double maxTime = 0;
    double rate = 0;
};

struct BoostStep {
    int seconds = 0;
    bool triple = false;
};

class GameRules {
public:
    // Reads the shipped tables under resDir/Cfg.
    explicit GameRules(const char* resDir);

    double Price(int level) const { return carLevels.at(static_cast<std::size_t>(level)).price; }
    // Gold a car of this level earns per tick at rate 1.
    double TickIncome(int level) const { return carLevels.at(static_cast<std::size_t>(level)).coins * kIncomePeriod; }
    int CarLevels() const { return carLevelCount; }
    // The garage stage a car-level score reaches, and the slots it opens.
    int GarageStage(int score) const;
    int OpenSlots(int stage) const { return garage.at(static_cast<std::size_t>(stage)).slots; }
    const std::vector<OfflineBracket>& Offline() const { return offline; }
    const std::vector<BoostStep>& BoostSteps() const { return steps; }
    int StageReward(int stage) const;

    // What a car of level L adds to the car-level score.
    static int Weight(int level) { return level < 3 ? level : 2 * level - 1; }

private:
    struct CarLevel {
        double price = 0;
        double coins = 0;
    };
    struct GarageRow {
        int need = 0;
        int slots = 0;
    };
    std::vector<CarLevel> carLevels;  // index = level
    int carLevelCount = 0;
    std::vector<GarageRow> garage;    // index = stage
    std::vector<OfflineBracket> offline;
    std::vector<BoostStep> steps;
    std::vector<int> rewards;         // index = stage
};

} // namespace crash
