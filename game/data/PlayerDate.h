#pragma once
// The one record of the player's progress: money, the garage layout, the
// stage reached, the chosen car, the income boosts, the energy counter and
// the unclaimed offline earnings. It lives on a node of the start scene and
// registers itself in ins when that node is created.
//
// InitData loads every value from the key-value store and catches up on the
// time the game was closed (energy, boosts, day change, offline earnings);
// the frame step pays the garage's income every five seconds and counts the
// boosts down; SaveData writes every value back when the app goes to the
// background or quits. No setter saves.
//
// Money is an exact decimal in memory and a 32-bit float in the store, so a
// balance of 123 456 789 comes back as 123 456 800.

#include "game/data/SavedProgress.h"

#include "engine/core/Decimal.h"
#include "engine/scene/Component.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

class GarageRefresh;

class PlayerDate : public engine::Component {
public:
    static inline PlayerDate* ins = nullptr;

    // Parking slots on the garage board.
    static constexpr int posCount = 12;
    using SlotList = std::array<std::string, posCount>;

    PlayerDate();

    // --- properties, in the order of their fields ----------------------------
    // Offline gold earned and not yet claimed.
    engine::Decimal OffLineGetGold() const { return offLineGetGold; }
    void SetOffLineGetGold(engine::Decimal v) { offLineGetGold = v; }
    engine::Decimal Gold() const { return gold; }
    void SetGold(engine::Decimal v) { gold = v; }
    engine::Decimal Diamond() const { return diamond; }
    void SetDiamond(engine::Decimal v) { diamond = v; }
    // Highest car level ever made: only rises, never above the level cap.
    int UnlockCarLevel() const { return unlockCarLevel; }
    void SetUnlockCarLevel(int v);
    // Numbers of the open parking slots as decimal text, in opening order.
    std::vector<std::string>& CarUnlockPos() { return carUnlockPos; }
    const std::vector<std::string>& CarUnlockPos() const { return carUnlockPos; }
    void SetCarUnlockPos(std::vector<std::string> v) { carUnlockPos = std::move(v); }
    // Entry s - 1 is slot s: a car level, "0" for a gift box, "" for nothing.
    // Callers change entries in place.
    SlotList& PosCarId() { return posCarId; }
    const SlotList& PosCarId() const { return posCarId; }
    void SetPosCarId(SlotList v) { posCarId = std::move(v); }
    // Stage to race next; never above the highest stage a save can hold.
    int RoadId() const { return roadId; }
    void SetRoadId(int v);
    // Level of the car the player races with; "0" is kept as "1".
    const std::string& CarModelId() const { return carModelId; }
    void SetCarModelId(std::string v);
    // Car level the shop offers.
    int RanBuyCarId() const { return ranBuyCarId; }
    void SetRanBuyCarId(int v) { ranBuyCarId = v; }
    // Gold waiting in the free coins panel.
    engine::Decimal VideoGetGold() const { return videoGetGold; }
    void SetVideoGetGold(engine::Decimal v) { videoGetGold = v; }
    // Current car-level score; a rise above CarAllLevel raises that too.
    int CarAllLevelOld() const { return carAllLevelOld; }
    void SetCarAllLevelOld(int v);
    // Highest car-level score reached: decides the garage stage and opens
    // its slots (slots never close).
    int CarAllLevel() const { return carAllLevel; }
    void SetCarAllLevel(int v);
    // Unix seconds of the last save, as decimal text.
    const std::string& LastOutTime() const { return lastOutTime; }
    void SetLastOutTime(std::string v) { lastOutTime = std::move(v); }
    // Energy, kept within 0 .. Const::phyMax.
    int PhyNum() const { return phyNum; }
    void SetPhyNum(int v);
    // Seconds of double and of triple income left; never below 0 (nor NaN).
    float SpeedDoubleSeconds() const { return speedDoubleSeconds; }
    void SetSpeedDoubleSeconds(float v) { speedDoubleSeconds = v > 0 ? v : 0.0f; }
    float SpeedThreeSecods() const { return speedThreeSecods; }
    void SetSpeedThreeSecods(float v) { speedThreeSecods = v > 0 ? v : 0.0f; }
    // Triple income until the next day change seen at a start-up.
    bool SpeedIsAllDay() const { return speedIsAllDay; }
    void SetSpeedIsAllDay(bool v) { speedIsAllDay = v; }
    // Made once for a new player; its presence in the store marks local data.
    const std::string& UserId() const { return userId; }
    void SetUserId(std::string v) { userId = std::move(v); }
    // Garage stage reached.
    int CarPosUnlockLevel() const { return carPosUnlockLevel; }
    void SetCarPosUnlockLevel(int v) { carPosUnlockLevel = v; }
    // 0 until the race tutorial overlay has been dismissed.
    int IsFirstIn() const { return isFirstIn; }
    void SetIsFirstIn(int v) { isFirstIn = v; }

    // --- operations ------------------------------------------------------------
    // Add a non-negative amount, saturating at the largest exact decimal.
    void AddGold(engine::Decimal n);
    void AddVideoGetGold(engine::Decimal n);
    // The income multiplier now: 3, 2 or 1.
    int GetTimeItemRate() const;
    // t1 and t2 (Unix seconds) fall on different UTC days.
    static bool IsCroosZeroTime(std::int64_t t1, std::int64_t t2);
    void ResetTimeItem();
    // Loads everything and applies the start-up rules; once, after the
    // storage start-up. A stored value outside its key's range is logged
    // and read as a new player's. Throws when the stored "LastOutTime" is
    // not a whole number or a table the rules need is broken (the values
    // loaded before stay, and nothing is ever saved in this run).
    void InitData();
    // InitData has completed: until then a save would write half-loaded
    // values over the player's, so none is made.
    bool IsLoaded() const { return loaded; }
    // Writes everything to the store and makes it durable: the board as it
    // will be once a merge still flying has landed. Nothing is written
    // before the storage start-up and InitData have completed.
    void SaveData();
    // What SaveData writes, as it would write it now.
    SavedProgress Saved() const;

    // --- a merge in flight -----------------------------------------------------
    // The garage's merge animation tells the player data which car will take
    // which level when it lands, and the score that brings, so a save in
    // between stores the merged car rather than losing it.
    struct MergeInFlight {
        int slot = 0;
        int level = 0;
        int weight = 0;
    };
    void SetMergeInFlight(std::optional<MergeInFlight> merge) { mergeInFlight = merge; }
    const std::optional<MergeInFlight>& GetMergeInFlight() const { return mergeInFlight; }

    // --- a win's award on its way -------------------------------------------------
    // A win moves the stage on when the car stops; the result screen pays
    // its diamonds 1.2 s later. A save in between stores them as paid, so a
    // player who quits at the finish keeps the award of the stage won.
    void SetWinAwardDue(int diamonds) { winAwardDue = std::max(diamonds, 0); }
    int WinAwardDue() const { return winAwardDue; }
    // A race left before its result showed (from the pause menu or the
    // reward box) still pays the stage it won.
    void PayWinAwardDue()
    {
        diamond = diamond + engine::Decimal(winAwardDue);
        winAwardDue = 0;
    }

    // The garage stage a car-level score reaches (the "garage" table).
    static int GarageStage(int score);

    // --- the slot text ------------------------------------------------------------
    // Every entry followed by "|": twelve empty slots are "||||||||||||".
    static std::string JoinPosCarId(const SlotList& slots);
    // Split at every "|", empty pieces kept, the empty piece after a final
    // "|" dropped.
    static std::vector<std::string> SplitPosCarId(std::string_view text);
    // "1" .. "30", as the car tables name their rows.
    static bool IsCarLevelText(std::string_view text);
    // A car level, "0" (gift box) or "" (nothing).
    static bool IsSlotEntry(std::string_view text);

    // Income period in seconds, and the seconds gathered towards the next tick.
    float goldNumTimer;
    float goldNumCount = 0;
    // Seconds gathered towards the next energy point (shown by the garage).
    float phyNumTimerCount = 0;

protected:
    void Awake() override;
    void OnDestroy() override;
    void Update(float dt) override;

private:
    GarageRefresh* OpenMainUI() const;
    void ReadPosCarId(const std::string& text);
    void OffLineEarnings(const SavedProgress& stored);

    engine::Decimal offLineGetGold;
    engine::Decimal gold;
    engine::Decimal diamond;
    int unlockCarLevel = 0;
    std::vector<std::string> carUnlockPos;
    SlotList posCarId;
    int roadId = 0;
    std::string carModelId;
    int ranBuyCarId = 0;
    engine::Decimal videoGetGold;
    int carAllLevelOld = 0;
    int carAllLevel = 0;
    std::string lastOutTime;
    int phyNum = 0;
    float speedDoubleSeconds = 0;
    float speedThreeSecods = 0;
    bool speedIsAllDay = false;
    std::string userId;
    int carPosUnlockLevel = 0;
    int isFirstIn = 0;

    bool loaded = false;
    bool refusedSaveLogged = false;
    std::optional<MergeInFlight> mergeInFlight;
    int winAwardDue = 0;

    std::size_t pauseListener = 0;
    std::size_t quitListener = 0;
};

} // namespace game
