/*
 * Works out what a reward box holds, words it as text and credits it to the player. Nothing here
 * is random: the kind follows from the stage won and the player's energy. The amount is fixed at
 * the draw, so the text and a gold or diamond payout agree even if income changes in between.
 */
#include "game/ads/BoxPrize.h"

#include "game/data/CfgMgr.h"
#include "game/data/Const.h"
#include "game/data/FuncExtend.h"
#include "game/data/PlayerDate.h"
#include "game/driving/Player.h"

#include "engine/core/Json.h"

#include <algorithm>

namespace game {
namespace {

engine::Decimal CoinsPerSecond(int level)
{
    return engine::Decimal(CfgMgr::Ins().GetCfg("car_level")[std::to_string(level)]["coins"].AsDouble());
}

engine::Decimal FiveMinutesOfIncome(const PlayerDate& player)
{
    engine::Decimal perSecond;
    bool anyCar = false;
    for (const std::string& slot : player.PosCarId()) {
        // "" is an empty slot, "0" a gift box waiting to be opened.
        int level = 0;
        try {
            // Text that is no number, or one too large for an int, makes stoi throw; the slot then
            // counts as level 0 and is skipped.
            level = slot.empty() ? 0 : std::stoi(slot);
        } catch (const std::exception&) {
            level = 0;
        }
        if (level < 1) continue;
        perSecond = perSecond + CoinsPerSecond(level);
        anyCar = true;
    }
    // With no car placed, income is that of one car at the highest unlocked level, at least 1.
    if (!anyCar) perSecond = CoinsPerSecond(std::max(1, player.UnlockCarLevel()));
    return perSecond * kBoxIncomeSeconds;
}

} // namespace

std::string BoxPrize::Describe() const
{
    switch (kind) {
    case Kind::Gold: return FuncExtend::GetFormatCoin(amount, 2) + " gold";
    case Kind::Diamonds: return amount.ToString() + " diamonds";
    case Kind::Energy: return amount.ToString() + " energy";
    }
    return {};
}

BoxPrize DrawBoxPrize(int stageWon, const PlayerDate& player)
{
    // Kinds repeat every three boxes: 1 gold, 2 diamonds, 3 energy, 4 gold again.
    const int box = std::max(1, stageWon / Player::kRewardBoxEvery);
    BoxPrize prize;
    switch (box % 3) {
    case 1: prize.kind = BoxPrize::Kind::Gold; break;
    case 2: prize.kind = BoxPrize::Kind::Diamonds; break;
    default: prize.kind = BoxPrize::Kind::Energy; break;
    }
    // Must run before the amount is chosen, or the gold prize would carry the energy amount.
    if (prize.kind == BoxPrize::Kind::Energy && player.PhyNum() >= Const::phyMax) prize.kind = BoxPrize::Kind::Gold;
    switch (prize.kind) {
    case BoxPrize::Kind::Gold: prize.amount = FiveMinutesOfIncome(player); break;
    case BoxPrize::Kind::Diamonds: prize.amount = engine::Decimal(kBoxDiamonds); break;
    case BoxPrize::Kind::Energy: prize.amount = engine::Decimal(kBoxEnergy); break;
    }
    return prize;
}

void PayBoxPrize(const BoxPrize& prize, PlayerDate& player)
{
    switch (prize.kind) {
    case BoxPrize::Kind::Gold: player.AddGold(prize.amount); break;
    case BoxPrize::Kind::Diamonds: player.SetDiamond(player.Diamond() + prize.amount); break;
    case BoxPrize::Kind::Energy: player.SetPhyNum(player.PhyNum() + kBoxEnergy); break;
    }
}

} // namespace game
