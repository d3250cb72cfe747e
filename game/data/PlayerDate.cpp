#include "game/data/PlayerDate.h"

#include "game/data/CfgMgr.h"
#include "game/data/Const.h"
#include "game/data/DBMgr.h"
#include "game/data/FuncExtend.h"
#include "game/data/GarageRefresh.h"
#include "game/data/SavedKeys.h"
#include "game/ui/UIMgr.h"

#include "engine/core/Log.h"
#include "engine/world/World.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <limits>
#include <stdexcept>

namespace game {
namespace {

using engine::Decimal;

std::int64_t ParseTime(const std::string& text)
{
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        throw std::runtime_error("PlayerDate::InitData(): the stored \"LastOutTime\" \"" + text +
                                 "\" is not a whole number of seconds");
    return value;
}

// Seconds the game was away. A clock that was set back (or a save stamped in
// the future) gives no time at all rather than a negative one, which would
// take energy away and hand out boost time.
std::int64_t Absence(std::int64_t now, std::int64_t last)
{
    std::int64_t away = 0;
    if (__builtin_sub_overflow(now, last, &away)) away = now > last ? std::numeric_limits<std::int64_t>::max() : 0;
    return away < 0 ? 0 : away;
}

Decimal Saturating(Decimal balance, Decimal n)
{
    const Decimal top = Decimal::MaxValue();
    if (n < 0) return balance;
    if (balance == top) return balance;
    if (n > top - balance) return top;
    return balance + n;
}

} // namespace

PlayerDate::PlayerDate() : goldNumTimer(5) {}

void PlayerDate::Awake()
{
    ins = this;
    auto& app = GetWorld().App();
    // Progress is written when the app goes to the background and when it
    // quits; a save that fails is logged and must not take the app down.
    const auto save = [this] {
        try {
            SaveData();
        } catch (const std::exception& e) {
            engine::log::Error("PlayerDate::SaveData(): {}", e.what());
        }
    };
    pauseListener = app.AddPauseListener([save](bool paused) {
        if (paused) save();
    });
    quitListener = app.AddQuitListener(save);
}

void PlayerDate::OnDestroy()
{
    if (auto* world = FindWorld()) {
        world->App().RemoveListener(pauseListener);
        world->App().RemoveListener(quitListener);
    }
    if (ins == this) ins = nullptr;
}

GarageRefresh* PlayerDate::OpenMainUI() const { return GarageRefresh::Open(); }

// --- setters with rules ----------------------------------------------------------

void PlayerDate::SetUnlockCarLevel(int v)
{
    if (v > unlockCarLevel && v <= Const::carLevelMax) unlockCarLevel = v;
}

void PlayerDate::SetCarModelId(std::string v) { carModelId = v == "0" ? std::string("1") : std::move(v); }

void PlayerDate::SetPhyNum(int v) { phyNum = std::clamp(v, 0, Const::phyMax); }

void PlayerDate::SetRoadId(int v) { roadId = std::min(v, SavedLimits::roadId); }

int PlayerDate::GarageStage(int score)
{
    const engine::JsonNode garage = CfgMgr::Ins().GetCfg("garage");
    int stage = 1;
    for (int i = 1; i <= SavedLimits::garageStage; ++i)
        if (score >= garage[std::to_string(i)]["need_carlv"].AsInt()) stage = i;
    return stage;
}

void PlayerDate::SetCarAllLevel(int v)
{
    carAllLevel = v;
    const int stage = GarageStage(v);
    const int nums = CfgMgr::Ins().GetCfg("garage")[std::to_string(stage)]["nums"].AsInt();
    for (int j = 1; j <= nums; ++j) {
        std::string slot = std::to_string(j);
        if (std::find(carUnlockPos.begin(), carUnlockPos.end(), slot) == carUnlockPos.end())
            carUnlockPos.push_back(std::move(slot));
    }
    if (GarageRefresh* main = OpenMainUI()) main->UpdateUnlockCarPos();
    if (carPosUnlockLevel < stage) carPosUnlockLevel = stage;
}

void PlayerDate::SetCarAllLevelOld(int v)
{
    if (GarageRefresh* main = OpenMainUI()) main->ResetPerGoldText();
    carAllLevelOld = v;
    if (carAllLevel < v) SetCarAllLevel(v);
}

// --- operations --------------------------------------------------------------------

void PlayerDate::AddGold(Decimal n) { gold = Saturating(gold, n); }

void PlayerDate::AddVideoGetGold(Decimal n) { videoGetGold = Saturating(videoGetGold, n); }

int PlayerDate::GetTimeItemRate() const
{
    if (speedIsAllDay || speedThreeSecods > 0) return 3;
    if (speedDoubleSeconds > 0) return 2;
    return 1;
}

bool PlayerDate::IsCroosZeroTime(std::int64_t t1, std::int64_t t2) { return t1 / 86400 != t2 / 86400; }

void PlayerDate::ResetTimeItem()
{
    speedIsAllDay = false;
    speedThreeSecods = 0;
    speedDoubleSeconds = 0;
}

void PlayerDate::InitData()
{
    loaded = false;
    const SavedProgress stored = ReadCheckedProgress(DBMgr::Ins(), "PlayerDate::InitData()");

    carUnlockPos.clear();
    carPosUnlockLevel = stored.CarPosUnlockLevel;
    if (carPosUnlockLevel == 0) carPosUnlockLevel = 1;
    userId = stored.UserId;
    if (userId.empty()) userId = FuncExtend::GetTimeStamp();
    ReadPosCarId(stored.PosCarId);
    gold = Decimal(stored.Gold);
    diamond = Decimal(stored.Diamond);
    SetUnlockCarLevel(stored.UnlockCarLevel);
    if (unlockCarLevel == 0) SetUnlockCarLevel(1);
    roadId = stored.RoadId;
    if (roadId == 0) roadId = 1;
    SetCarModelId(stored.CarModelId);
    if (carModelId.empty()) SetCarModelId("1");
    ranBuyCarId = stored.RanBuyCarId;
    if (ranBuyCarId == 0) ranBuyCarId = 1;
    videoGetGold = Decimal(stored.VideoGetGold);
    SetCarAllLevel(stored.CarAllLevel);
    if (carAllLevel == 0) SetCarAllLevel(1);
    lastOutTime = stored.LastOutTime;
    if (lastOutTime.empty()) lastOutTime = "0";

    // Energy: one point per full refill period away; a new player (last 0)
    // starts full.
    SetPhyNum(stored.PhyNum);
    const std::int64_t now = FuncExtend::GetTimeStampInt();
    const std::int64_t last = ParseTime(lastOutTime);
    const std::int64_t away = Absence(now, last);
    const std::int64_t refilled = static_cast<std::int64_t>(phyNum) + (away / Const::phyPerTime) * Const::phyPerRecover;
    SetPhyNum(static_cast<int>(std::min<std::int64_t>(refilled, Const::phyMax)));

    SetSpeedThreeSecods(stored.SpeedThreeSecods);
    SetSpeedDoubleSeconds(stored.SpeedDoubleSeconds);
    speedIsAllDay = stored.SpeedIsAllDay == 1;

    // Triple time is used up before double time; an all-day boost does not
    // count down but ends with the day.
    if (IsCroosZeroTime(last, now)) {
        ResetTimeItem();
    } else {
        const float e = static_cast<float>(away);
        if (speedThreeSecods + speedDoubleSeconds <= e) {
            SetSpeedThreeSecods(0);
            SetSpeedDoubleSeconds(0);
        } else if (speedThreeSecods >= e) {
            SetSpeedThreeSecods(speedThreeSecods - e);
        } else {
            SetSpeedDoubleSeconds(speedDoubleSeconds - (e - speedThreeSecods));
            SetSpeedThreeSecods(0);
        }
    }

    isFirstIn = stored.IsFirstIn;
    OffLineEarnings(stored);
    loaded = true;
    // What the storage start-up staged (a restored cloud copy, the cloud
    // object's id) waited for this moment, so that a start-up that fails
    // leaves the save as it was.
    DBMgr::Ins().DataLoaded();
    if (offLineGetGold > 0 && UIMgr::ins) UIMgr::ins->OpenUI(UIType::OffLineUI);
}

void PlayerDate::ReadPosCarId(const std::string& text)
{
    posCarId = SlotList{};
    if (text.empty()) return;
    const std::vector<std::string> pieces = SplitPosCarId(text);
    if (pieces.size() != posCarId.size())
        engine::log::Warn("PlayerDate::InitData(): the stored \"PosCarId\" \"{}\" holds {} slots instead of {}; read as {}",
                          text, pieces.size(), posCarId.size(), posCarId.size());
    const std::size_t n = std::min(pieces.size(), posCarId.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (IsSlotEntry(pieces[i])) {
            posCarId[i] = pieces[i];
        } else {
            engine::log::Warn("PlayerDate::InitData(): slot {} of the stored \"PosCarId\" is \"{}\", not a car level, a "
                              "gift or empty; read as empty",
                              i + 1, pieces[i]);
        }
    }
}

void PlayerDate::OffLineEarnings(const SavedProgress& stored)
{
    const std::int64_t last = ParseTime(stored.LastOutTime.empty() ? std::string("0") : stored.LastOutTime);
    const std::int64_t now = FuncExtend::GetTimeStampInt();
    // Unclaimed gold from earlier absences carries over.
    offLineGetGold = Decimal(stored.OffLineGetGold);

    // The absence beyond the first free stretch, in units of 360 seconds.
    const float d = static_cast<float>(Absence(now, last) - Const::offLineBeginSecondes) / 360.0f;
    if (d <= 0) return;
    const engine::JsonNode offline = CfgMgr::Ins().GetCfg("offline");
    const std::size_t rows = offline.Count();
    for (std::size_t i = 1; i <= rows; ++i) {
        const engine::JsonNode row = offline[std::to_string(i)];
        const auto minTime = static_cast<float>(row["min_time"].AsInt());
        const auto maxTime = static_cast<float>(row["max_time"].AsInt());
        if (d > minTime && d <= maxTime) {
            // Every matching row pays, on the balance (not the income rate).
            const double product = row["rewardRate"].AsDouble() * static_cast<double>(gold.ToFloat());
            offLineGetGold = offLineGetGold + Decimal(product);
        }
    }
}

SavedProgress PlayerDate::Saved() const
{
    SavedProgress out;
    out.UserId = userId;
    out.Gold = gold.ToFloat();
    out.Diamond = (diamond + engine::Decimal(winAwardDue)).ToFloat();
    out.VideoGetGold = videoGetGold.ToFloat();
    out.UnlockCarLevel = unlockCarLevel;
    SlotList slots = posCarId;
    int score = carAllLevel;
    int stage = carPosUnlockLevel;
    if (mergeInFlight && mergeInFlight->slot >= 1 && mergeInFlight->slot <= posCount) {
        // The target still shows its old level; the merged car is what the
        // board holds once the animation lands, and so is the score.
        slots[static_cast<std::size_t>(mergeInFlight->slot - 1)] = std::to_string(mergeInFlight->level);
        const int landed = carAllLevelOld + mergeInFlight->weight;
        if (landed > score) {
            score = landed;
            stage = std::max(stage, GarageStage(score));
        }
    }
    out.PosCarId = JoinPosCarId(slots);
    out.RoadId = roadId;
    out.CarModelId = carModelId;
    out.RanBuyCarId = ranBuyCarId;
    out.CarAllLevel = score;
    out.LastOutTime = FuncExtend::GetTimeStamp();
    out.PhyNum = phyNum;
    out.SpeedDoubleSeconds = speedDoubleSeconds;
    out.SpeedThreeSecods = speedThreeSecods;
    out.SpeedIsAllDay = speedIsAllDay ? 1 : 0;
    out.OffLineGetGold = offLineGetGold.ToFloat();
    out.CarPosUnlockLevel = stage;
    out.IsFirstIn = isFirstIn;
    return out;
}

void PlayerDate::SaveData()
{
    DBMgr& db = DBMgr::Ins();
    if (!db.isInit) return;
    if (!loaded) {
        // The values in memory are half loaded or a new player's: writing
        // them would overwrite the progress the store still holds.
        if (!refusedSaveLogged)
            engine::log::Error("PlayerDate::SaveData(): the saved game did not finish loading; nothing is saved, the "
                               "save is left as it was");
        refusedSaveLogged = true;
        return;
    }
    StagePlayerProgress(db, Saved());
    db.SaveData();
}

// --- the frame step ----------------------------------------------------------------

void PlayerDate::Update(float dt)
{
    goldNumCount += dt;
    if (goldNumCount > goldNumTimer) {
        if (GarageRefresh* main = OpenMainUI()) main->CarIncome();
        // What the frame had beyond the period is dropped.
        goldNumCount = 0;
    }
    // Energy comes back while the game runs as well, by the start-up's rule:
    // one point per refill period below the cap.
    if (phyNum < Const::phyMax) {
        phyNumTimerCount += dt;
        if (phyNumTimerCount >= static_cast<float>(Const::phyPerTime)) {
            phyNumTimerCount -= static_cast<float>(Const::phyPerTime);
            SetPhyNum(phyNum + Const::phyPerRecover);
        }
    } else {
        phyNumTimerCount = 0;
    }
    if (speedIsAllDay) return;
    const int rate = GetTimeItemRate();
    if (speedThreeSecods > 0) SetSpeedThreeSecods(speedThreeSecods - dt);
    else if (speedDoubleSeconds > 0) SetSpeedDoubleSeconds(speedDoubleSeconds - dt);
    // The boost labels follow the rate down, the triple's end included.
    if (speedDoubleSeconds == 0 || GetTimeItemRate() != rate)
        if (GarageRefresh* main = OpenMainUI()) main->ResetTimeItemText();
}

// --- the slot text -------------------------------------------------------------------

std::string PlayerDate::JoinPosCarId(const SlotList& slots)
{
    std::string text;
    for (const auto& entry : slots) {
        text += entry;
        text += '|';
    }
    return text;
}

std::vector<std::string> PlayerDate::SplitPosCarId(std::string_view text)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t bar = text.find('|', start);
        if (bar == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            break;
        }
        pieces.emplace_back(text.substr(start, bar - start));
        start = bar + 1;
    }
    return pieces;
}

bool PlayerDate::IsCarLevelText(std::string_view text)
{
    if (text.empty() || text.size() > 2 || text.front() == '0') return false;
    int level = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        level = level * 10 + (c - '0');
    }
    return level >= 1 && level <= Const::carLevelMax;
}

bool PlayerDate::IsSlotEntry(std::string_view text) { return text.empty() || text == "0" || IsCarLevelText(text); }

} // namespace game
