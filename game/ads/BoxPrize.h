#pragma once
// What the reward box holds. Every fifth stage won hands out a box
// (Player::kRewardBoxEvery), and its
// prize goes round three kinds in turn, so that a player who opens every box
// gets some of each: the first box (stage 5) holds gold, the second (stage
// 10) diamonds, the third (stage 15) energy, the fourth gold again, and so on.
//   - gold: five minutes of what the cars on the garage board earn (before
//     any boost); with no car on the board, five minutes of one car of the
//     best level the player has unlocked;
//   - diamonds: kBoxDiamonds, about what two stages pay;
//   - energy: kBoxEnergy points; with the counter full, the box holds gold
//     instead, so that no prize is lost to the cap.

#include "engine/core/Decimal.h"

#include <string>

namespace game {

class PlayerDate;

inline constexpr int kBoxDiamonds = 10;
inline constexpr int kBoxEnergy = 10;
inline constexpr int kBoxIncomeSeconds = 300;

struct BoxPrize {
    enum class Kind { Gold, Diamonds, Energy };
    Kind kind = Kind::Gold;
    engine::Decimal amount;

    // For the box's reveal: "1.25K gold", "10 diamonds", "10 energy".
    std::string Describe() const;
};

// The prize of the box handed out for winning stage `stageWon`, for this player.
BoxPrize DrawBoxPrize(int stageWon, const PlayerDate& player);
// Adds the prize to the player's gold, diamonds or energy.
void PayBoxPrize(const BoxPrize& prize, PlayerDate& player);

} // namespace game
