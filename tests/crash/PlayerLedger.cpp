/*
 * Keeps a second account of a player's progress and states what the next save must hold. Launch
 * turns a stored save into the state v, and GarageOpened rebuilds the score from the board, so it
 * comes before any move that changes the board. Frames advances the income, energy and boost
 * timers; the move methods change gold, board and offer, and return a text when a sighting can't
 * be right. Amounts are ranges that doubtful ticks widen and purchases narrow. Expected copies v,
 * and Differences compares that copy with the stored keys.
 */
#include "PlayerLedger.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace crash {
namespace {

// One headless frame, as the game's float frame time has it.
constexpr float kFrame = static_cast<float>(1.0 / 60.0);

// A decimal made from a double keeps 15 significant digits, one loaded from
// a stored float 7.
double Significant(double x, int digits)
{
    // Printing and parsing back drops the noise digits of the binary value: a stored float 0.1 is
    // 0.10000000149 as a double, and 7 digits make it 0.1 again.
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, x);
    return std::strtod(text, nullptr);
}
double Loaded(float stored) { return Significant(static_cast<double>(stored), 7); }

// Half to even, as the game rounds the free coins' share.
double RoundEven(double x) { return std::nearbyint(x); }

std::string Text(const Money& m)
{
    char text[96];
    if (m.lo == m.hi) std::snprintf(text, sizeof text, "%.9g", m.lo);
    else std::snprintf(text, sizeof text, "%.9g..%.9g", m.lo, m.hi);
    return text;
}

// The float a save writes for an amount within m, give or take the last bit.
bool FloatFits(float found, const Money& m)
{
    // Both ends move out by one float before the test: for an amount of exactly 16777216 the
    // accepted values run from 16777215 to 16777218.
    const float lo = std::nextafter(static_cast<float>(m.lo), -INFINITY);
    const float hi = std::nextafter(static_cast<float>(m.hi), INFINITY);
    return found >= lo && found <= hi;
}

// An entry counts only once its bar is seen, so text behind the last bar is dropped. "3|0||" gives
// a level 3 car, a gift box and an empty slot; the remaining slots stay empty too.
std::array<std::string, kSlots> SplitSlots(const std::string& text)
{
    std::array<std::string, kSlots> out{};
    if (text.empty()) return out;
    std::size_t slot = 0, start = 0;
    for (std::size_t i = 0; i < text.size() && slot < kSlots; ++i)
        if (text[i] == '|') {
            out[slot++] = text.substr(start, i - start);
            start = i + 1;
        }
    return out;
}

std::string JoinSlots(const std::array<std::string, kSlots>& slots)
{
    std::string out;
    for (const auto& s : slots) out += s + "|";
    return out;
}

// Tested before std::stoi, which would throw on an empty text and read a gift box as level 0.
bool IsCar(const std::string& entry) { return !entry.empty() && entry != "0"; }

} // namespace

std::string Differences(const StoredSave& found, const ExpectedSave& e)
{
    std::string out;
    const auto differs = [&out](const char* key, const std::string& got, const std::string& want) {
        out += std::string(" ") + key + ": " + got + " instead of " + want + ";";
    };
    if (!found.fileExists) return " no save file;";
    if (!e.userId.empty() ? found.userId != e.userId : [&] {
            const long long id = std::atoll(found.userId.c_str());
            return found.userId.empty() || id < e.userIdFrom || id > e.userIdTo;
        }())
        differs("UserId", found.userId, e.userId.empty() ? "a time stamp of the first start" : e.userId);
    const auto money = [&](const char* key, float got, const Money& want) {
        if (!FloatFits(got, want)) differs(key, Text(Money{got, got}), Text(want));
    };
    money("Gold", found.gold, e.gold);
    money("Diamond", found.diamond, e.diamond);
    money("VideoGetGold", found.videoGetGold, e.videoGetGold);
    money("OffLineGetGold", found.offLineGetGold, e.offLineGetGold);
    const auto exact = [&](const char* key, auto got, auto want) {
        if (got != want) differs(key, std::to_string(got), std::to_string(want));
    };
    exact("UnlockCarLevel", found.unlockCarLevel, e.unlockCarLevel);
    if (found.posCarId != JoinSlots(e.pos)) differs("PosCarId", found.posCarId, JoinSlots(e.pos));
    exact("RoadId", found.roadId, e.roadId);
    if (found.carModelId != e.carModelId) differs("CarModelId", found.carModelId, e.carModelId);
    if (!e.ranBuyCarId.count(found.ranBuyCarId)) {
        std::string allowed;
        for (int level : e.ranBuyCarId) allowed += (allowed.empty() ? "" : " or ") + std::to_string(level);
        differs("RanBuyCarId", std::to_string(found.ranBuyCarId), allowed);
    }
    exact("CarAllLevel", found.carAllLevel, e.carAllLevel);
    if (std::llabs(std::atoll(found.lastOutTime.c_str()) - e.lastOutTime) > 2)
        differs("LastOutTime", found.lastOutTime, std::to_string(e.lastOutTime) + " (to 2 s)");
    if (found.phyNum != e.phyNum && !(e.phyMayBeOneLess && found.phyNum == e.phyNum - 1))
        differs("PhyNum", std::to_string(found.phyNum), std::to_string(e.phyNum));
    // Boost seconds count down by frames; the start-up's frames and the
    // second the clock reads then leave them known to two seconds.
    const auto seconds = [&](const char* key, float got, float want) {
        if (std::fabs(got - want) > 2.0f) differs(key, std::to_string(got), std::to_string(want) + " (to 2 s)");
    };
    seconds("SpeedDoubleSeconds", found.speedDoubleSeconds, e.speedDoubleSeconds);
    seconds("SpeedThreeSecods", found.speedThreeSecods, e.speedThreeSecods);
    exact("SpeedIsAllDay", found.speedIsAllDay, e.speedIsAllDay ? 1 : 0);
    exact("CarPosUnlockLevel", found.carPosUnlockLevel, e.carPosUnlockLevel);
    exact("IsFirstIn", found.isFirstIn, e.isFirstIn);
    exact("SaveCount", found.saveCount, e.saveCount);
    return out;
}

// Builds the new state in n and assigns it to v at the end. The order matters: the score record is
// settled before the garage stage derived from it, and the gold before the offline share taken of
// it.
void PlayerLedger::Launch(const StoredSave& found, std::int64_t now, int slack)
{
    ExpectedSave n;
    n.saveCount = found.saveCount;
    n.carPosUnlockLevel = found.carPosUnlockLevel == 0 ? 1 : found.carPosUnlockLevel;
    n.userId = found.userId;
    if (n.userId.empty()) {
        n.userIdFrom = now;
        n.userIdTo = now + slack;
    }
    n.pos = SplitSlots(found.posCarId);
    n.gold.Set(Loaded(found.gold));
    n.diamond.Set(Loaded(found.diamond));
    n.unlockCarLevel = found.unlockCarLevel > 0 && found.unlockCarLevel <= kCarLevelMax ? found.unlockCarLevel : 1;
    n.roadId = found.roadId == 0 ? 1 : found.roadId;
    n.carModelId = found.carModelId.empty() || found.carModelId == "0" ? "1" : found.carModelId;
    n.ranBuyCarId = {found.ranBuyCarId == 0 ? 1 : found.ranBuyCarId};
    n.videoGetGold.Set(Loaded(found.videoGetGold));
    n.carAllLevel = found.carAllLevel == 0 ? 1 : found.carAllLevel;
    n.carPosUnlockLevel = std::max(n.carPosUnlockLevel, rules->GarageStage(n.carAllLevel));
    // An empty time counts as 0, so the absence is the whole clock value. With 10 energy points
    // and 1000 s away, 1000 / 300 gives 3 and the player has 13.
    const std::int64_t last = found.lastOutTime.empty() ? 0 : std::stoll(found.lastOutTime);
    // Energy comes back by whole periods of absence (cut toward zero).
    n.phyNum = std::clamp(std::clamp(found.phyNum, 0, kEnergyMax) +
                              static_cast<int>((now - last) / kEnergyPeriod),
                          0, kEnergyMax);
    float three = std::max(0.0f, found.speedThreeSecods);
    float dbl = std::max(0.0f, found.speedDoubleSeconds);
    n.speedIsAllDay = found.speedIsAllDay == 1;
    // Boosts don't outlive the day they were saved in, a day being a block of 86400 s of the
    // clock: saved at 86390 and started at 86410, they are gone after 20 s.
    if (last / 86400 != now / 86400) {
        n.speedIsAllDay = false;
        three = dbl = 0;
    } else {
        const auto e = static_cast<float>(now - last);
        if (three + dbl <= e) three = dbl = 0;
        else if (three >= e) three = std::max(0.0f, three - e);
        else {
            // Absence uses up the triple boost first, then the double one: with 100 s triple, 200
            // s double and 150 s away, double keeps 200 - (150 - 100) = 150.
            dbl = std::max(0.0f, dbl - (e - three));
            three = 0;
        }
    }
    n.speedThreeSecods = three;
    n.speedDoubleSeconds = dbl;
    n.isFirstIn = found.isFirstIn;
    // Offline gold: every bracket the absence beyond the grace falls in pays
    // its share of the balance; unclaimed gold carries over.
    double offline = Loaded(found.offLineGetGold);
    // Counted in units of 360 s, as the bracket bounds are: 4200 s away gives (4200 - 600) / 360 =
    // 10. A bracket includes its upper bound but not its lower, so a value on a shared bound pays
    // by the earlier bracket.
    const double d = static_cast<double>(now - last - kOfflineGrace) / 360.0;
    if (d > 0)
        for (const OfflineBracket& b : rules->Offline())
            if (d > b.minTime && d <= b.maxTime)
                offline += Significant(b.rate * static_cast<double>(static_cast<float>(n.gold.lo)), 15);
    n.offLineGetGold.Set(offline);
    v = n;
    // The score starts at zero because GarageOpened adds up the board again. The large frame
    // counts below mean long ago, so that PayTick and Expected take no boost end or energy point
    // for recent.
    score = 0;
    garageSeen = false;
    tickCount = 0;
    framesSinceTick = 1000;
    energyCount = 0;
    framesSinceEnergy = 1000;
    framesSinceBoostEnded = 1000;
}

void PlayerLedger::GarageOpened()
{
    if (garageSeen) return;
    garageSeen = true;
    bool placed = false;
    for (int s = 1; s <= kSlots; ++s) {
        auto& entry = v.pos[static_cast<std::size_t>(s - 1)];
        // Asked anew for each slot, because a car counted earlier in this loop can raise the score
        // record and so open slots further on. Entries on closed slots are kept and add no score.
        if (!SlotOpen(s)) continue;
        if (entry == "0") entry.clear();
        if (IsCar(entry)) {
            AddToScore(GameRules::Weight(std::stoi(entry)));
            placed = true;
        }
    }
    if (!placed)
        for (int s : {1, 2}) {
            v.pos[static_cast<std::size_t>(s - 1)] = "1";
            AddToScore(GameRules::Weight(1));
        }
}

// Used for gains, which may set a record. Merged and Scrapped take weights off score directly,
// since a fall can't set one.
void PlayerLedger::AddToScore(int delta)
{
    score += delta;
    SetScoreHigh(score);
}

// Keeps the highest score reached, not the current one, so opened slots stay open when cars are
// merged or scrapped.
void PlayerLedger::SetScoreHigh(int value)
{
    if (v.carAllLevel >= value) return;
    v.carAllLevel = value;
    v.carPosUnlockLevel = std::max(v.carPosUnlockLevel, rules->GarageStage(value));
}

int PlayerLedger::Rate(float three, float dbl) const
{
    if (v.speedIsAllDay || three > 0) return 3;
    return dbl > 0 ? 2 : 1;
}

void PlayerLedger::Frames(int n, bool garageOpen, bool uncertain)
{
    for (int i = 0; i < n; ++i) StepFrame(garageOpen, uncertain);
}

// The tick is paid before the boosts count down, so a tick in a boost's last frame still gets the
// boosted rate. The income timer drops its overshoot when it restarts, while the energy timer
// carries its remainder over.
void PlayerLedger::StepFrame(bool garageOpen, bool uncertain)
{
    tickCount += kFrame;
    ++framesSinceTick;
    if (tickCount > static_cast<float>(kIncomePeriod)) {
        if (garageOpen) PayTick(uncertain);
        tickCount = 0;
        framesSinceTick = 0;
    }
    ++framesSinceEnergy;
    if (v.phyNum < kEnergyMax) {
        energyCount += kFrame;
        if (energyCount >= static_cast<float>(kEnergyPeriod)) {
            energyCount -= static_cast<float>(kEnergyPeriod);
            ++v.phyNum;
            framesSinceEnergy = 0;
        }
    } else {
        energyCount = 0;
    }
    ++framesSinceBoostEnded;
    if (v.speedIsAllDay) return;
    if (v.speedThreeSecods > 0) {
        v.speedThreeSecods = std::max(0.0f, v.speedThreeSecods - kFrame);
        if (v.speedThreeSecods == 0) framesSinceBoostEnded = 0;
    } else if (v.speedDoubleSeconds > 0) {
        v.speedDoubleSeconds = std::max(0.0f, v.speedDoubleSeconds - kFrame);
        if (v.speedDoubleSeconds == 0) framesSinceBoostEnded = 0;
    }
}

void PlayerLedger::PayTick(bool uncertain)
{
    double perRate = 0;
    bool any = false;
    for (const auto& entry : v.pos)
        if (IsCar(entry)) {
            perRate += rules->TickIncome(std::stoi(entry));
            any = true;
        }
    if (!any) return;
    // A boost that ran out, or is about to, within a few frames of the tick
    // leaves its rate open: the ledger's frames may be a frame or two off.
    int rate = Rate(v.speedThreeSecods, v.speedDoubleSeconds);
    int other = rate;
    if (framesSinceBoostEnded <= 3) other = std::min(3, rate + 1);
    else if (!v.speedIsAllDay && v.speedThreeSecods > 0 && v.speedThreeSecods < 4 * kFrame)
        other = v.speedDoubleSeconds > 0 ? 2 : 1;
    else if (!v.speedIsAllDay && v.speedThreeSecods == 0 && v.speedDoubleSeconds > 0 &&
             v.speedDoubleSeconds < 4 * kFrame)
        other = 1;
    // With 10 gold at rate 1 and a double boost with two frames left, rate is 2 and other is 1: lo
    // gains 10 and hi gains 20. An uncertain tick may not have paid at all, so lo gains nothing.
    const double low = uncertain ? 0 : perRate * std::min(rate, other);
    const double high = perRate * std::max(rate, other);
    const auto share = [](double earned) { return RoundEven(earned / 10); };
    const auto accrue = [&](double& balance, double earned) {
        // The cap follows this tick's income: 200 earned gives a share of 20 and a cap of 2400. A
        // balance of 2390 stops at 2400; one already above the cap is left as it is.
        const double cap = share(earned) * kFreeCoinsCapTicks;
        if (balance < cap) balance = std::min(balance + share(earned), cap);
    };
    if (low > 0) accrue(v.videoGetGold.lo, low);
    accrue(v.videoGetGold.hi, high);
    v.gold.lo += low;
    v.gold.hi += high;
}

// Repeats StepFrame's additions instead of dividing, as rounding in the float sum can shift the
// tick by a frame. Running the returned number of frames ends on the tick.
int PlayerLedger::FramesToTick() const
{
    float count = tickCount;
    int frames = 0;
    while (count <= static_cast<float>(kIncomePeriod)) {
        count += kFrame;
        ++frames;
    }
    return frames;
}

int PlayerLedger::FirstEmptySlot() const
{
    for (int s = 1; s <= kSlots; ++s)
        if (SlotOpen(s) && v.pos[static_cast<std::size_t>(s - 1)].empty()) return s;
    return 0;
}

// Lists the levels a draw can give, from a up to but not including bound. At a best level of 7, a
// is 2 and bound is 5, which allows 2, 3 and 4.
std::set<int> PlayerLedger::RandomLevels(int lowest) const
{
    const int n = rules->CarLevels();
    const int u = v.unlockCarLevel;
    int a = 1;
    if (u <= 4) a = 1;
    else if (u <= 9) a = 2;
    else if (u <= 19) a = 4;
    else if (u > n) return {lowest};
    else a = 9;
    const int bound = std::max(1, u - a);
    std::set<int> out{a};
    for (int level = a + 1; level < bound; ++level) out.insert(level);
    return out;
}

// With three or more cars the shop offers exactly the lowest level on the board: 2, 4 and 5 give
// 2. With fewer cars, or a lowest level of n, the level is drawn.
std::set<int> PlayerLedger::Offer() const
{
    const int n = rules->CarLevels();
    int lowest = n;
    int cars = 0;
    for (const auto& entry : v.pos)
        if (IsCar(entry)) ++cars;
    if (cars >= 3) {
        for (const auto& entry : v.pos)
            if (IsCar(entry)) lowest = std::min(lowest, std::stoi(entry));
        if (lowest < n) return {lowest};
    }
    return RandomLevels(lowest);
}

std::string PlayerLedger::Bought(int levelSeen)
{
    const int slot = FirstEmptySlot();
    if (levelSeen == 0) {
        if (slot == 0) return {};
        // Refused with a free slot: the offer costs more than the gold.
        std::set<int> dearer;
        for (int level : v.ranBuyCarId)
            if (rules->Price(level) > v.gold.lo) dearer.insert(level);
        if (dearer.empty()) return "no car was bought with " + Text(v.gold) + " gold and slot " + std::to_string(slot) + " free";
        // The refusal rules out levels the gold surely covers: if only 3 of the offer 2 or 3 costs
        // more than gold.lo, 3 is left.
        v.ranBuyCarId = dearer;
        return {};
    }
    if (slot == 0) return "a car was bought with no free slot";
    if (!v.ranBuyCarId.count(levelSeen)) return "the shop sold a car of level " + std::to_string(levelSeen) + " it did not offer";
    const double price = rules->Price(levelSeen);
    if (price > v.gold.hi) return "a car of level " + std::to_string(levelSeen) + " was bought with " + Text(v.gold) + " gold";
    // The purchase proves the gold was at least the price, so lo is lifted to it first: 90..120
    // gold and a price of 100 leave 0..20.
    v.gold.lo = std::max(v.gold.lo, price) - price;
    v.gold.hi -= price;
    v.pos[static_cast<std::size_t>(slot - 1)] = std::to_string(levelSeen);
    AddToScore(GameRules::Weight(levelSeen));
    v.ranBuyCarId = Offer();
    return {};
}

std::string PlayerLedger::Merged(int from, int to)
{
    auto& a = v.pos[static_cast<std::size_t>(from - 1)];
    auto& b = v.pos[static_cast<std::size_t>(to - 1)];
    if (!IsCar(a) || a != b || std::stoi(a) >= kCarLevelMax) return "the harness merged " + a + " onto " + b;
    const int level = std::stoi(a);
    a.clear();
    b = std::to_string(level + 1);
    // Both old weights come off before the new one goes on, so only the net score can set a
    // record: two level 3 cars weigh 5 each and one of level 4 weighs 7, a fall of 3.
    score -= 2 * GameRules::Weight(level);
    AddToScore(GameRules::Weight(level + 1));
    if (level + 1 > v.unlockCarLevel) {
        // A new best car becomes the race car.
        v.unlockCarLevel = level + 1;
        v.carModelId = b;
    }
    v.ranBuyCarId = Offer();
    return {};
}

std::string PlayerLedger::GiftAppeared(int slot, int firstFreeBefore)
{
    if (!v.pos[static_cast<std::size_t>(slot - 1)].empty())
        return "a gift box appeared on slot " + std::to_string(slot) + ", which is not free";
    if (slot != FirstEmptySlot() && slot != firstFreeBefore)
        return "a gift box appeared on slot " + std::to_string(slot) + ", not on the first free one (" +
               std::to_string(FirstEmptySlot()) + ")";
    v.pos[static_cast<std::size_t>(slot - 1)] = "0";
    return {};
}

std::string PlayerLedger::GiftOpened(int slot, int levelSeen)
{
    auto& entry = v.pos[static_cast<std::size_t>(slot - 1)];
    if (entry != "0") return "slot " + std::to_string(slot) + " held no gift box";
    // The level may equal the best but not exceed it, so opening a box never changes
    // unlockCarLevel or the race car.
    if (levelSeen < 1 || levelSeen > v.unlockCarLevel)
        return "a gift box held a car of level " + std::to_string(levelSeen) + " above the best, " +
               std::to_string(v.unlockCarLevel);
    entry = std::to_string(levelSeen);
    AddToScore(GameRules::Weight(levelSeen));
    return {};
}

std::string PlayerLedger::Scrapped(int slot)
{
    auto& entry = v.pos[static_cast<std::size_t>(slot - 1)];
    if (!IsCar(entry)) return "slot " + std::to_string(slot) + " held no car to scrap";
    score -= GameRules::Weight(std::stoi(entry));
    entry.clear();
    return {};
}

std::string PlayerLedger::RaceEnded(bool won)
{
    if (!won) return {};
    // Raised first, as the reward is looked up under the new number: a win on road 1 pays
    // StageReward(2). If the lookup throws, the raise stays.
    ++v.roadId;
    try {
        v.diamond.Add(rules->StageReward(v.roadId));
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

std::string PlayerLedger::BoostBought()
{
    const float held = v.speedDoubleSeconds + v.speedThreeSecods;
    const auto& steps = rules->BoostSteps();
    std::size_t next = steps.size() + 1;
    if (held == 0) next = 1;
    else {
        // Finds the step the held seconds lie in; the one after it is bought next. With steps of
        // 100 s and 150 s held, the second sum, 200, is the first above 150, so the third step
        // follows.
        float sum = 0;
        for (std::size_t k = 1; k <= steps.size(); ++k) {
            sum += static_cast<float>(steps[k - 1].seconds);
            if (held < sum) {
                next = k + 1;
                break;
            }
        }
    }
    if (next > steps.size()) return "full";
    if (v.diamond.hi < kBoostStepPrice) return "diamonds";
    v.diamond.Add(-kBoostStepPrice);
    const BoostStep& step = steps[next - 1];
    if (step.triple) v.speedThreeSecods += static_cast<float>(step.seconds);
    else v.speedDoubleSeconds += static_cast<float>(step.seconds);
    return "success";
}

void PlayerLedger::OfflineClaimed(int times)
{
    v.gold.lo += v.offLineGetGold.lo * times;
    v.gold.hi += v.offLineGetGold.hi * times;
    v.offLineGetGold.Set(0);
}

// The sighting settles a doubtful balance: a payment moves both ends to gold, while no payment is
// accepted only if lo is 0, and then the balance is known to be 0.
std::string PlayerLedger::FreeCoinsClaimed(bool paid)
{
    if (v.videoGetGold.hi <= 0) return paid ? "free coins were paid from an empty balance" : "";
    if (!paid && v.videoGetGold.lo > 0) return "the free coins were not paid though " + Text(v.videoGetGold) + " waited";
    if (!paid) {
        v.videoGetGold.Set(0);
        return {};
    }
    v.gold.lo += v.videoGetGold.lo;
    v.gold.hi += v.videoGetGold.hi;
    v.videoGetGold.Set(0);
    return {};
}

ExpectedSave PlayerLedger::Expected(std::int64_t now) const
{
    ExpectedSave out = v;
    out.lastOutTime = now;
    out.phyMayBeOneLess = framesSinceEnergy <= 10;
    return out;
}

} // namespace crash
