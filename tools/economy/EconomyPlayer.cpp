/*
 * Plays the garage by itself on the game's own screens and records how its economy feels over
 * time. Start brings the game from launch into the garage, then Play advances it frame by frame,
 * lets Decide act at intervals and charges each frame of its own loop either to a wait or to play.
 * Decide makes at most one move on the board per look, through taps, drags and clicks followed by
 * a pause for the animation. Time is the game's frame counter, so races, videos and pauses count
 * as hours of play. TakeSample turns the wait counters into shares and starts them afresh, which
 * ties their meaning to the sampling interval.
 */
#include "EconomyPlayer.h"

#include "RaceSoak.h"
#include "SoakBoard.h"
#include "SoakGame.h"

#include "game/data/PlayerDate.h"
#include "game/garage/CarItem.h"
#include "game/garage/GiftItem.h"
#include "game/garage/MainUI.h"
#include "game/garage/NewCarPanel.h"
#include "game/ui/UIBase.h"

#include "engine/gui/Button.h"
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace economy {
namespace {

using engine::Decimal;
using game::UIType;
using soak::SoakFailure;

// Times in this class are counts of frames, 60 to the second, so an hour is 216000. They are
// 64-bit because they are compared with the running frame counter.
constexpr std::int64_t kSecond = 60;
constexpr std::int64_t kMinute = 60 * kSecond;
constexpr std::int64_t kHour = 60 * kMinute;
// A player looks at the board about twice a second.
constexpr std::int64_t kDecisionFrames = 30;
// Frames a merge's flight and a purchase's placement take to land.
constexpr int kSettleFrames = 45;
// A race every twenty minutes of play.
constexpr std::int64_t kRaceEvery = 20 * kMinute;
// Bounds the hoursToLevel table, the levels MergePair looks at and the car level handed to a race.
constexpr int kBestLevel = 30;

game::PlayerDate& Player() { return soak::PlayerData("EconomyPlayer"); }
game::MainUI& Garage() { return soak::OpenGarage("EconomyPlayer"); }
using soak::OnSlot;

// The unlocked slots are kept as text, so the slot number (from 1) is compared as a string.
bool SlotOpen(const game::PlayerDate& p, int s)
{
    const std::string number = std::to_string(s);
    const auto& open = p.CarUnlockPos();
    return std::find(open.begin(), open.end(), number) != open.end();
}

int CarsOnBoard()
{
    // A record of "0" is not counted as a car here, yet HasFreeSlot does not take it for a free
    // slot either, since that wants an empty record.
    int cars = 0;
    for (const std::string& record : Player().PosCarId())
        if (!record.empty() && record != "0") ++cars;
    return cars;
}

bool HasFreeSlot(const game::PlayerDate& p)
{
    // Slots are numbered from 1 but their records are indexed from 0: slot 1 reads record 0. A
    // locked slot is not free even when its record is empty.
    for (int s = 1; s <= game::PlayerDate::posCount; ++s)
        if (SlotOpen(p, s) && p.PosCarId()[static_cast<std::size_t>(s - 1)].empty()) return true;
    return false;
}

} // namespace

VideoHabit ParseVideoHabit(std::string_view name)
{
    // The match is exact, so "Never" with a capital is refused like any unknown word.
    if (name == "never") return VideoHabit::Never;
    if (name == "some") return VideoHabit::Some;
    if (name == "always") return VideoHabit::Always;
    throw std::invalid_argument("unknown kind of player \"" + std::string(name) + "\" (never, some or always)");
}

std::string_view VideoHabitName(VideoHabit habit)
{
    switch (habit) {
    case VideoHabit::Never: return "never";
    case VideoHabit::Some: return "some";
    case VideoHabit::Always: return "always";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn when a new habit lacks a name.
    return "?";
}

EconomyPlayer::EconomyPlayer(soak::SoakGame& game, VideoHabit habit) : game(game), habit(habit)
{
    // Indexed by level, so 31 entries with entry 0 unused. -1 marks a level not reached yet, and
    // Decide relies on that sign to record each level once.
    tally.hoursToLevel.assign(kBestLevel + 1, -1.0);
}

// Defaulted here and not in the header, because destroying the unique_ptr needs the full RaceSoak
// type, which the header only forward declares.
EconomyPlayer::~EconomyPlayer() = default;

// Must run before Play: it creates the RaceSoak that Race uses and sets the first race twenty
// minutes ahead. The garage has to be open before the first sample, whose income is read from the
// board.
void EconomyPlayer::Start()
{
    game.WaitForStartUp();
    races = std::make_unique<soak::RaceSoak>(game);
    races->Prepare();
    if (!game.Open(UIType::MainUI)) throw SoakFailure("EconomyPlayer::Start(): the first launch ended outside the garage");
    nextRaceFrame = game.Frames() + kRaceEvery;
    TakeSample();
}

// Counted from the game's first frame, start-up included: 324000 frames are 1.5 hours.
double EconomyPlayer::Hours() const { return static_cast<double>(game.Frames()) / kHour; }

// These frames move the game clock but bypass the wait counters, which only the loop in Play
// raises.
void EconomyPlayer::Settle(int frames)
{
    for (int i = 0; i < frames; ++i) game.Frame();
}

void EconomyPlayer::Play(double hours)
{
    // The end is a point on the game's clock, not a length from now: Play(2) after Play(1) adds
    // about one hour.
    const auto end = static_cast<std::int64_t>(std::llround(hours * kHour));
    std::int64_t nextSample = game.Frames() + kSampleMinutes * kMinute;
    while (game.Frames() < end) {
        // An action can leave the counter between two multiples of 30; the next look then comes at
        // the next multiple. Deciding before the wait test means a purchase made on this frame is
        // already reflected in it.
        if (game.Frames() % kDecisionFrames == 0) Decide();
        if (Waiting()) {
            ++blockedFrames;
            ++waitingFrames;
            longestWaitFrames = std::max(longestWaitFrames, waitingFrames);
            // Only the part of a wait beyond 30 seconds (1800 frames) is idle: a wait of 2000
            // frames adds 2000 to blockedFrames and 200 to idleFrames.
            if (waitingFrames > kIdleAfterSeconds * kSecond) ++idleFrames;
        } else {
            waitingFrames = 0;
        }
        game.Frame();
        if (game.Frames() >= nextSample) {
            TakeSample();
            // Steps from the planned time and not from the current frame, so a sample delayed by a
            // race does not shift the later ones.
            nextSample += kSampleMinutes * kMinute;
        }
    }
}

void EconomyPlayer::Decide()
{
    game::PlayerDate& p = Player();
    const int best = p.UnlockCarLevel();
    // Fills every level up to the best that has no time yet, so a jump from level 4 to 6 gives 5
    // and 6 the same hour.
    for (int level = 1; level <= std::min(best, kBestLevel); ++level)
        if (tally.hoursToLevel[static_cast<std::size_t>(level)] < 0) tally.hoursToLevel[static_cast<std::size_t>(level)] = Hours();
    // A new best car has its moment over the garage; the player taps it away.
    if (game::MainUI* main = game::MainUI::Opened(); main && main->newCarPanel && main->newCarPanel->IsOpen()) {
        game.Tap(main->newCarPanel->GetNode());
        Settle(kSettleFrames);
        return;
    }
    // The next race is timed from the end of this one, so the time spent racing does not shorten
    // the garage play between races.
    if (game.Frames() >= nextRaceFrame) {
        Race();
        nextRaceFrame = game.Frames() + kRaceEvery;
        return;
    }
    // The first call that acts returns true and ends the look, since the board must be read again
    // after a change. Scrapping comes last because merging or buying may still be possible. Videos
    // and boosts are considered only when the board offers no move.
    if (OpenGift() || MergePair() || Buy() || ScrapWeakest()) return;
    TakeVideos();
    KeepBoost();
}

bool EconomyPlayer::OpenGift()
{
    game::MainUI& main = Garage();
    for (int s = 1; s <= game::PlayerDate::posCount; ++s) {
        game::GiftItem* gift = OnSlot<game::GiftItem>(*main.PosNode(s));
        if (!gift || !gift->giftBtn) continue;
        game.Tap(gift->giftBtn->GetNode());
        ++tally.giftsOpened;
        Settle(kSettleFrames);
        return true;
    }
    return false;
}

bool EconomyPlayer::MergePair()
{
    game::MainUI& main = Garage();
    // The lowest pair first: it frees a slot soonest and feeds the next pair.
    game::CarItem* from = nullptr;
    // For each level, onto is the first car found and from the second; a lone car is forgotten
    // before the next level. With levels 3, 1, 3 in slots 1 to 3, the 1 finds no twin, then slot 3
    // is dragged onto slot 1. Level 30 is left out, so two of those stay apart.
    game::CarItem* onto = nullptr;
    for (int level = 1; level < kBestLevel && !from; ++level) {
        for (int s = 1; s <= game::PlayerDate::posCount; ++s) {
            game::CarItem* car = OnSlot<game::CarItem>(*main.PosNode(s));
            if (!car || car->id != level) continue;
            if (!onto) {
                onto = car;
                continue;
            }
            from = car;
            break;
        }
        if (!from) onto = nullptr;
    }
    if (!from) return false;
    // Read before the drag, because the car may change or go away with the merge and the error
    // message still needs its level.
    const int level = onto->id;
    const int cars = CarsOnBoard();
    game.Drag(from->GetNode(), onto->GetNode());
    Settle(kSettleFrames);
    // A merge turns two cars into one, so exactly one fewer must remain once the pause is over.
    // Stopping here keeps a drag that missed from being tallied and repeated.
    if (CarsOnBoard() != cars - 1)
        throw SoakFailure("EconomyPlayer: dragging a level " + std::to_string(level) + " car onto its twin merged nothing");
    ++tally.merges;
    return true;
}

bool EconomyPlayer::ScrapWeakest()
{
    // A full board with no pair to merge earns, but can never grow: the
    // weakest car goes to the bin to make room for the shop's offer.
    game::PlayerDate& p = Player();
    // HasFreeSlot is also false when no slot is open at all; the second test keeps that from
    // passing for a full board.
    if (HasFreeSlot(p) || static_cast<int>(p.CarUnlockPos().size()) == 0) return false;
    game::MainUI& main = Garage();
    game::CarItem* weakest = nullptr;
    for (int s = 1; s <= game::PlayerDate::posCount; ++s) {
        game::CarItem* car = OnSlot<game::CarItem>(*main.PosNode(s));
        // The strict comparison keeps the car in the lowest slot when several share the lowest
        // level.
        if (car && (!weakest || car->id < weakest->id)) weakest = car;
    }
    engine::Node* bin = game::UIBase::FindTf(main.GetNode(), "gcBtn");
    if (!weakest || !bin) return false;
    const int cars = CarsOnBoard();
    game.Drag(weakest->GetNode(), *bin);
    Settle(kSettleFrames);
    if (CarsOnBoard() != cars - 1) throw SoakFailure("EconomyPlayer: dropping a car on the bin did not scrap it");
    ++tally.carsScrapped;
    return true;
}

bool EconomyPlayer::Buy()
{
    game::PlayerDate& p = Player();
    if (!HasFreeSlot(p)) return false;
    // The price is that of the car currently on offer. Gold equal to the price is enough, and
    // Waiting uses the same strict comparison, so the two agree on what is affordable.
    const Decimal price = game::MainUI::CarPrice(p.RanBuyCarId());
    if (p.Gold() < price) return false;
    game.Click(UIType::MainUI, "buyCarBtn");
    Settle(kSettleFrames);
    ++tally.carsBought;
    return true;
}

void EconomyPlayer::TakeVideos()
{
    if (habit == VideoHabit::Never) return;
    game::PlayerDate& p = Player();
    // The frame limit starts at 0, so the first video may be taken as soon as the game offers gold
    // for one.
    if (game.Frames() < nextCoinsVideoFrame || p.VideoGetGold() <= 0) return;
    game.Click(UIType::MainUI, "videoGetBtn");
    if (!game.Open(UIType::GetCoinsUI)) throw SoakFailure("EconomyPlayer: the free coins button opened no panel");
    const Decimal before = p.Gold();
    game.Click(UIType::GetCoinsUI, "watchBtn");
    game.RunUntil([&] { return p.Gold() > before; }, 10 * kSecond);
    if (game.Open(UIType::GetCoinsUI)) game.Click(UIType::GetCoinsUI, "closeBtn");
    ++tally.videos;
    // The pause runs from the end of this video: 30 minutes for Some, 5 for Always.
    nextCoinsVideoFrame = game.Frames() + (habit == VideoHabit::Some ? 30 * kMinute : 5 * kMinute);
}

void EconomyPlayer::KeepBoost()
{
    game::PlayerDate& p = Player();
    const float left = p.SpeedDoubleSeconds() + p.SpeedThreeSecods();
    // With 1500 seconds left, Always tops up because that is under 1800, while the others wait for
    // zero. Some also needs an hour since its last boost video; failing that, it pays with
    // diamonds if it has 3, as Never does. A video wins when both are possible.
    const bool video = habit == VideoHabit::Always ? left < 30 * 60
                       : habit == VideoHabit::Some ? left <= 0 && game.Frames() >= nextBoostVideoFrame
                                                   : false;
    const bool diamonds = left <= 0 && p.Diamond() >= 3;
    if (!video && !diamonds) return;
    game.Click(UIType::MainUI, "timeBtn");
    if (!game.Open(UIType::TimeItemUI)) throw SoakFailure("EconomyPlayer: the boost button opened no panel (open: " + game.OpenScreens() + ", under the finger: " + game.UnderFinger(UIType::MainUI, "timeBtn") + ")");
    if (video) {
        game.Click(UIType::TimeItemUI, "watchBtn");
        game.RunUntil([&] { return p.SpeedDoubleSeconds() + p.SpeedThreeSecods() > left; }, 10 * kSecond);
        ++tally.videos;
        nextBoostVideoFrame = game.Frames() + kHour;
    } else {
        game.Click(UIType::TimeItemUI, "getBtn");
    }
    // Covers both ways of getting a boost. The time left only runs down by itself, so more than at
    // the start means the boost arrived.
    if (p.SpeedDoubleSeconds() + p.SpeedThreeSecods() > left) ++tally.boostsBought;
    if (game.Open(UIType::TimeItemUI)) game.Click(UIType::TimeItemUI, "closeBtn");
}

void EconomyPlayer::Race()
{
    game::PlayerDate& p = Player();
    races->Race(p.RoadId(), std::clamp(p.UnlockCarLevel(), 1, kBestLevel), 0);
    ++tally.races;
}

bool EconomyPlayer::Waiting() const
{
    const game::PlayerDate& p = Player();
    // A full board is not a wait for gold, so it counts neither as blocked nor as idle.
    if (!HasFreeSlot(p)) return false;
    return p.Gold() < game::MainUI::CarPrice(p.RanBuyCarId());
}

Decimal EconomyPlayer::IncomePerSecond() const
{
    game::MainUI& main = Garage();
    const int rate = Player().GetTimeItemRate();
    Decimal tick;
    for (int s = 1; s <= game::PlayerDate::posCount; ++s)
        if (const game::CarItem* car = OnSlot<game::CarItem>(*main.PosNode(s))) tick += game::MainUI::TickCoins(car->id) * rate;
    // Sums one payout of every car with the boost rate applied, then spreads it over five seconds:
    // two cars paying 10 each at rate 2 give 40 a tick, or 8 a second. Slots without a car add
    // nothing.
    return tick / 5;
}

void EconomyPlayer::TakeSample()
{
    const game::PlayerDate& p = Player();
    Sample s;
    s.hours = Hours();
    s.bestLevel = p.UnlockCarLevel();
    s.openSlots = static_cast<int>(p.CarUnlockPos().size());
    s.cars = CarsOnBoard();
    s.gold = p.Gold();
    s.incomePerSecond = IncomePerSecond();
    s.waitMinutes = static_cast<double>(waitingFrames) / kMinute;
    s.longestWaitMinutes = static_cast<double>(longestWaitFrames) / kMinute;
    // Carries a wait still in progress into the next interval and does not restart it at zero:
    // after 3 minutes of waiting, the next sample reports at least 3. It must follow the line that
    // stores the old maximum.
    longestWaitFrames = waitingFrames;
    // The divisor is the planned interval of 18000 frames, so 4500 blocked frames give 0.25.
    s.blockedShare = static_cast<double>(blockedFrames) / static_cast<double>(kSampleMinutes * kMinute);
    s.idleShare = static_cast<double>(idleFrames) / static_cast<double>(kSampleMinutes * kMinute);
    blockedFrames = 0;
    idleFrames = 0;
    s.stage = p.RoadId();
    samples.push_back(s);
}

} // namespace economy
