/*
 * Plays the garage through simulated taps, drags and clicks, and throws SoakFailure at the first
 * broken expectation. SeedSave() must finish before the game opens the store, and Start() must
 * come before Run(), because it takes the baselines later frames are compared with. Run() and
 * SaturateGold() advance through Step(), which runs one frame, checks the gold against lastGold
 * and then tends the free slot. BuyCar() and CheckGold() share the purchased flag, which excuses a
 * single fall of the balance. CheckReload() stands apart: it uses no tally or baseline and takes
 * only the header text that SaturateGold() returned.
 */
#include "GarageSoak.h"

#include "SoakBoard.h"
#include "SoakGame.h"

#include "game/data/DBMgr.h"
#include "game/data/FuncExtend.h"
#include "game/data/PlayerDate.h"
#include "game/garage/CarItem.h"
#include "game/garage/GiftItem.h"
#include "game/garage/MainUI.h"
#include "game/ui/UIBase.h"

#include "engine/gui/Button.h"
#include "engine/gui/Text.h"
#include "engine/scene/Node.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/storage/SqliteKeyValueStore.h"

#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>

namespace soak {
namespace {

using engine::Decimal;
using game::UIType;

constexpr int kBestLevel = 30;
// Durations are counted in frames at 60 a second, so kMinute is 3600 and kHour 216000. They
// compare directly with tally.frames.
constexpr std::int64_t kSecond = 60;
constexpr std::int64_t kMinute = 60 * kSecond;
constexpr std::int64_t kHour = 60 * kMinute;

// Prints the full balance for failure messages, where the header's short text could hide a small
// difference.
std::string Text(Decimal d)
{
    std::ostringstream out;
    out << d;
    return out.str();
}

// Player() and Garage() look their object up at each call, so nothing at file scope holds on to an
// object of a game that has since been restarted.
game::PlayerDate& Player() { return soak::PlayerData("GarageSoak"); }
game::MainUI& Garage() { return soak::OpenGarage("GarageSoak"); }
using soak::OnSlot;

const std::string& HeaderText()
{
    const game::MainUI& main = Garage();
    if (!main.coinNumText) throw SoakFailure("GarageSoak: the garage has no gold counter");
    return main.coinNumText->GetText();
}

} // namespace

void GarageSoak::SeedSave(const std::filesystem::path& dataDir, std::int64_t nowSeconds)
{
    engine::SqliteKeyValueStore store(dataDir);
    game::PlayerDate::SlotList slots;
    // Slots count from 1 and the list from 0: slots 1 to 11 fill indexes 0 to 10 with "30", and
    // index 11, the free slot, keeps its empty string.
    for (int s = 1; s < kFreeSlot; ++s) slots[static_cast<std::size_t>(s - 1)] = std::to_string(kBestLevel);
    store.SetString("UserId", std::to_string(nowSeconds - 86400 * 30));
    store.SetFloat("Gold", 1e6f);
    store.SetFloat("Diamond", 3000.0f);
    store.SetFloat("VideoGetGold", 0.0f);
    store.SetInt("UnlockCarLevel", kBestLevel);
    store.SetString("PosCarId", game::PlayerDate::JoinPosCarId(slots));
    store.SetInt("RoadId", 80);
    store.SetString("CarModelId", std::to_string(kBestLevel));
    store.SetInt("RanBuyCarId", 1);
    // The score of the board, which opens every slot.
    store.SetInt("CarAllLevel", (kFreeSlot - 1) * game::CarItem::CaulateCarLevel(kBestLevel));
    // Equal to nowSeconds, so a start at that moment has no absence to pay for. Start() rejects a
    // game that opens with the offline earnings panel.
    store.SetString("LastOutTime", std::to_string(nowSeconds));
    store.SetInt("PhyNum", 30);
    store.SetFloat("SpeedDoubleSeconds", 0.0f);
    store.SetFloat("SpeedThreeSecods", 0.0f);
    store.SetInt("SpeedIsAllDay", 0);
    store.SetFloat("OffLineGetGold", 0.0f);
    store.SetInt("CarPosUnlockLevel", 8);
    store.SetInt("IsFirstIn", 1);
    // Everything is committed before the local store goes out of scope, so the game finds a
    // complete save.
    store.Commit();
}

GarageSoak::GarageSoak(SoakGame& game) : game(game) {}

void GarageSoak::Start()
{
    // An open offline panel counts as a failure too: it would mean the save was read as an
    // absence.
    if (!game.Open(UIType::MainUI) || game.Open(UIType::OffLineUI))
        throw SoakFailure("GarageSoak::Start(): the seeded save did not start in the garage (open: " + game.OpenScreens() + ")");
    game::PlayerDate& p = Player();
    if (p.CarUnlockPos().size() != static_cast<std::size_t>(game::PlayerDate::posCount))
        throw SoakFailure("GarageSoak::Start(): " + std::to_string(p.CarUnlockPos().size()) + " slots open instead of 12");
    game::MainUI& main = Garage();
    for (int s = 1; s < kFreeSlot; ++s) {
        const game::CarItem* car = OnSlot<game::CarItem>(*main.PosNode(s));
        if (!car || car->id != kBestLevel)
            throw SoakFailure("GarageSoak::Start(): slot " + std::to_string(s) + " holds no car of level 30");
    }
    if (!game::MainUI::IsPosEmpty(*main.PosNode(kFreeSlot))) throw SoakFailure("GarageSoak::Start(): the last slot is not free");
    // Without this baseline the first CheckGold() would take the whole seeded balance for an
    // income tick.
    lastGold = p.Gold();
    freeSlotRecord = p.PosCarId()[kFreeSlot - 1];
}

void GarageSoak::Run(double seconds)
{
    // Rounded rather than cut off, so a product just below a whole number loses no frame; 2.5
    // seconds give 150 frames.
    const auto count = static_cast<std::int64_t>(std::llround(seconds * 60));
    for (std::int64_t i = 0; i < count; ++i) {
        // Each hour: an income boost for diamonds and a trip to the
        // background (the save); each ten minutes: a car from the shop.
        if (tally.frames % kHour == kMinute) {
            BuyBoost();
            game.Background();
            ++tally.saves;
            if (game.GetWorld().GetService<engine::KeyValueStore>().HasUncommittedChanges())
                throw SoakFailure("GarageSoak::Run(): the hourly save did not reach the disk");
        }
        if (tally.frames % (10 * kMinute) == 5 * kMinute) BuyCar();
        Step();
    }
}

void GarageSoak::Step()
{
    // The frame is counted before the checks, and the gold is checked before the free slot is
    // played, so CheckGold() sees what the frame itself did.
    game.Frame();
    ++tally.frames;
    CheckGold("in the garage");
    PlayFreeSlot();
}

void GarageSoak::CheckGold(const char* when)
{
    const Decimal gold = Player().Gold();
    if (gold.IsNegative()) throw SoakFailure(std::string("GarageSoak: ") + when + " the gold went negative: " + Text(gold));
    // The float is tested as well as the double because the store keeps money as a float, whose
    // range is smaller.
    if (!std::isfinite(gold.ToDouble()) || !std::isfinite(gold.ToFloat()))
        throw SoakFailure(std::string("GarageSoak: ") + when + " the gold is no finite number: " + Text(gold));
    // lastGold is still the balance from before a purchase, so the fall shows up here on the next
    // frame and passes only because BuyCar() set the flag.
    if (gold < lastGold && !purchased)
        throw SoakFailure(std::string("GarageSoak: ") + when + " the gold fell from " + Text(lastGold) + " to " + Text(gold) +
                          " without a purchase");
    if (gold > lastGold) {
        ++tally.incomeTicks;
        // The header follows every tick with the short text of the balance.
        const std::string expected = game::FuncExtend::GetFormatCoin(gold, 0);
        if (HeaderText() != expected)
            throw SoakFailure(std::string("GarageSoak: ") + when + " the header shows \"" + HeaderText() + "\" for a balance of " +
                              Text(gold) + " (\"" + expected + "\")");
    }
    // Cleared even if the gold did not fall, so one purchase excuses one check and no later loss.
    purchased = false;
    lastGold = gold;
}

void GarageSoak::PlayFreeSlot()
{
    game::PlayerDate& p = Player();
    const std::string& record = p.PosCarId()[kFreeSlot - 1];
    // Any change of the record restarts the wait. A box noticed at frame 1000 is opened at 1060;
    // its car is then a new record, noticed at 1061 and scrapped at 1121.
    if (record != freeSlotRecord) {
        freeSlotRecord = record;
        freeSlotSince = tally.frames;
        return;
    }
    // A second to look at what turned up, as a player would.
    if (record.empty() || tally.frames - freeSlotSince < kSecond) return;
    game::MainUI& main = Garage();
    engine::Node& slot = *main.PosNode(kFreeSlot);
    // The record is "0" for a gift box, a level number for a car and empty for a free slot.
    if (record == "0") {
        game::GiftItem* gift = OnSlot<game::GiftItem>(slot);
        if (!gift || !gift->giftBtn) throw SoakFailure("GarageSoak: the free slot's record says gift box, but none stands there");
        // Read before the tap, which puts the car in the box's place; the slot's record must then
        // name this level.
        const int level = gift->id;
        game.Tap(gift->giftBtn->GetNode());
        if (p.PosCarId()[kFreeSlot - 1] != std::to_string(level))
            throw SoakFailure("GarageSoak: opening the gift box of a level " + std::to_string(level) + " car left the slot record \"" +
                              p.PosCarId()[kFreeSlot - 1] + "\"");
        ++tally.giftsOpened;
        return;
    }
    game::CarItem* car = OnSlot<game::CarItem>(slot);
    if (!car) throw SoakFailure("GarageSoak: the free slot's record says car " + record + ", but none stands there");
    engine::Node* bin = game::UIBase::FindTf(main.GetNode(), "gcBtn");
    if (!bin) throw SoakFailure("GarageSoak: the garage has no bin \"gcBtn\"");
    // Score and weight are taken while the car still exists. Scrapping must both empty the record
    // and lower the score by exactly this car's weight.
    const int score = p.CarAllLevelOld();
    const int weight = game::CarItem::CaulateCarLevel(car->id);
    game.Drag(car->GetNode(), *bin);
    if (!p.PosCarId()[kFreeSlot - 1].empty() || p.CarAllLevelOld() != score - weight)
        throw SoakFailure("GarageSoak: dropping the car of the free slot on the bin did not scrap it");
    ++tally.carsScrapped;
}

void GarageSoak::BuyCar()
{
    game::PlayerDate& p = Player();
    // An occupied slot or too little gold ends the attempt without an error or a count. A caller
    // that needs the purchase has to compare tally.carsBought, as SaturateGold() does.
    if (!p.PosCarId()[kFreeSlot - 1].empty()) return;
    // Price and balance are taken before the click, so the amount paid can be checked to the last
    // digit.
    const Decimal price = game::MainUI::CarPrice(p.RanBuyCarId());
    const Decimal before = p.Gold();
    if (before < price) return;
    game.Click(UIType::MainUI, "buyCarBtn");
    if (p.PosCarId()[kFreeSlot - 1].empty()) throw SoakFailure("GarageSoak: the shop put no car on the free slot");
    if (p.Gold() != before - price)
        throw SoakFailure("GarageSoak: a car of price " + Text(price) + " took the gold from " + Text(before) + " to " + Text(p.Gold()));
    purchased = true;
    ++tally.carsBought;
}

void GarageSoak::BuyBoost()
{
    game::PlayerDate& p = Player();
    game.Click(UIType::MainUI, "timeBtn");
    const Decimal diamonds = p.Diamond();
    const float boost = p.SpeedDoubleSeconds() + p.SpeedThreeSecods();
    game.Click(UIType::TimeItemUI, "getBtn");
    // Two outcomes pass: three diamonds gone and more boost time, or no diamonds gone, which is
    // not counted as a boost. The sum of both timers is compared, so it does not matter which one
    // grew.
    if (p.Diamond() == diamonds - 3) {
        if (p.SpeedDoubleSeconds() + p.SpeedThreeSecods() <= boost)
            throw SoakFailure("GarageSoak: three diamonds bought no boost time");
        ++tally.boostsBought;
    } else if (p.Diamond() != diamonds) {
        throw SoakFailure("GarageSoak: a boost step took the diamonds from " + Text(diamonds) + " to " + Text(p.Diamond()));
    }
    game.Click(UIType::TimeItemUI, "closeBtn");
    if (game.Open(UIType::TimeItemUI)) throw SoakFailure("GarageSoak: the boost panel did not close");
}

Decimal GarageSoak::BoardIncome() const
{
    game::MainUI& main = Garage();
    // The rate multiplies each car's coins, so an active boost is part of the result. The free
    // slot counts too if a car stands there.
    const int rate = Player().GetTimeItemRate();
    Decimal total;
    for (int s = 1; s <= game::PlayerDate::posCount; ++s)
        if (const game::CarItem* car = OnSlot<game::CarItem>(*main.PosNode(s))) total += game::MainUI::TickCoins(car->id) * rate;
    return total;
}

std::string GarageSoak::SaturateGold()
{
    const Decimal max = Decimal::MaxValue();
    game::PlayerDate& p = Player();
    // Two and a half ticks short of the top: the third tick overflows.
    const Decimal tick = BoardIncome();
    if (tick <= 0) throw SoakFailure("GarageSoak::SaturateGold(): the board earns nothing");
    // The first tick leaves 1.5 ticks to the top, the second 0.5, and the third would pass it by
    // half a tick.
    p.SetGold(max - tick * 5 / 2);
    Garage().ResetCoinNum();
    // The balance was set by hand, so the baseline moves with it; otherwise the next check would
    // report a fall or count a false tick.
    lastGold = p.Gold();
    bool top = false;
    for (std::int64_t i = 0; i < 30 * kSecond && !top; ++i) {
        Step();
        top = p.Gold() == max;
    }
    if (!top) throw SoakFailure("GarageSoak::SaturateGold(): three income ticks from the top left the gold at " + Text(p.Gold()));

    // Earning on at the top: exactly the maximum, frame after frame.
    const std::string expected = game::FuncExtend::GetFormatCoin(max, 0);
    for (std::int64_t i = 0; i < 5 * kMinute; ++i) {
        Step();
        if (p.Gold() != max) throw SoakFailure("GarageSoak::SaturateGold(): earning at the maximum gave " + Text(p.Gold()));
    }
    // At the maximum the gold no longer rises, so CheckGold() skips its header comparison and the
    // text has to be checked here.
    if (HeaderText() != expected)
        throw SoakFailure("GarageSoak::SaturateGold(): the header shows \"" + HeaderText() + "\" at the maximum (\"" + expected + "\")");

    // A purchase from the top, then back up to it.
    for (std::int64_t i = 0; i < kMinute && !p.PosCarId()[kFreeSlot - 1].empty(); ++i) Step();
    const int bought = tally.carsBought;
    BuyCar();
    if (tally.carsBought != bought + 1) throw SoakFailure("GarageSoak::SaturateGold(): no car could be bought at the maximum");
    bool back = false;
    for (std::int64_t i = 0; i < 10 * kMinute && !back; ++i) {
        Step();
        back = p.Gold() == max;
    }
    if (!back) throw SoakFailure("GarageSoak::SaturateGold(): after a purchase the gold stayed at " + Text(p.Gold()));

    // The cloud write of this launch must be done, or the next launch
    // would take the cloud copy (of the balance at this launch's start).
    for (int i = 0; i < 30'000 && game::DBMgr::Ins().GetString("YunId").empty(); ++i) {
        Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (game::DBMgr::Ins().GetString("YunId").empty())
        throw SoakFailure("GarageSoak::SaturateGold(): the launch's cloud write never finished");

    // Going to the background writes the save, so the store is read only afterwards.
    game.Background();
    const float stored = game.GetWorld().GetService<engine::KeyValueStore>().GetFloat("Gold");
    if (!std::isfinite(stored) || stored != max.ToFloat())
        throw SoakFailure("GarageSoak::SaturateGold(): the save holds the gold as " + std::to_string(stored));
    return HeaderText();
}

void GarageSoak::CheckReload(SoakGame& reloaded, const std::string& headerText)
{
    const Decimal max = Decimal::MaxValue();
    // Has to come before the player's data is read, which the start-up loads from the store.
    reloaded.WaitForStartUp();
    game::PlayerDate& p = Player();
    // The store keeps money as 32-bit floats: the maximum comes back with
    // its first seven digits.
    const Decimal stored(max.ToFloat());
    if (p.Gold() != stored)
        throw SoakFailure("GarageSoak::CheckReload(): the restarted game has " + Text(p.Gold()) + " gold instead of " + Text(stored));
    // The reloaded balance has only a float's precision, yet its short text must match the one
    // shown at the exact maximum.
    if (HeaderText() != headerText)
        throw SoakFailure("GarageSoak::CheckReload(): the restarted header shows \"" + HeaderText() + "\" instead of \"" + headerText + "\"");
    if (!reloaded.Open(UIType::OffLineUI) || p.OffLineGetGold() <= 0)
        throw SoakFailure("GarageSoak::CheckReload(): the absence paid no offline earnings (open: " + reloaded.OpenScreens() + ")");
    reloaded.Click(UIType::OffLineUI, "getBtn");
    // The offline earnings have to make up what the float rounding lost and then stop at the
    // maximum.
    if (p.Gold() != max)
        throw SoakFailure("GarageSoak::CheckReload(): the offline earnings took the gold to " + Text(p.Gold()) + " instead of the maximum");
    for (std::int64_t i = 0; i < 10 * kSecond; ++i) {
        // Calls Frame() directly, since this static check has no free slot to play and no baseline
        // to update.
        reloaded.Frame();
        if (p.Gold() != max) throw SoakFailure("GarageSoak::CheckReload(): earning after the restart gave " + Text(p.Gold()));
    }
    if (HeaderText() != headerText)
        throw SoakFailure("GarageSoak::CheckReload(): the header shows \"" + HeaderText() + "\" at the maximum after the restart");
}

} // namespace soak
