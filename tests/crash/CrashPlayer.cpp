/*
 * Plays the game through JSON commands with random moves and checks it against a ledger that
 * models what should happen. StartUp comes first, as it sets the frame count and launches the
 * ledger; ToGarage then clears the way for Act. Most moves go to the game first and to the ledger
 * second, and a complaint from the ledger is recorded as a fault while play goes on. frame and the
 * ledger have to advance together, which Run, Tap and Drag see to. Save, PauseSave and PostSave
 * return the save the ledger expects.
 */
#include "CrashPlayer.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace crash {
namespace {

constexpr int kMargin = 4;          // frames kept between a move and an income tick
constexpr int kTapFrames = 2;
constexpr int kDragFrames = 6;      // moves of a drag; the press and release add two
constexpr int kMergeLanding = 60;   // frames the merge animation is given to land
constexpr int kNewBestFrames = 170; // the new-best-car moment (2.6 s) and a little more
constexpr int kGiftPop = 90;        // frames a gift box is given to become its car

template <typename T>
T Pick(std::mt19937& rng, const std::vector<T>& from)
{
    // from must not be empty, or size() - 1 wraps round to a huge index; the callers return early
    // when they have nothing to pick.
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
}

} // namespace

CrashPlayer::CrashPlayer(GameProcess& game, PlayerLedger& ledger, std::mt19937& rng, std::int64_t clockStart)
    : game(game), ledger(ledger), rng(rng), clockStart(clockStart)
{
}

// In whole seconds at 60 frames each: frame 150 is clockStart + 2.
std::int64_t CrashPlayer::Now() const { return clockStart + frame / 60; }

void CrashPlayer::Fault(const std::string& what)
{
    // The first faults tell the story; the rest follow from them.
    if (faults.size() >= 12) return;
    faults.push_back("frame " + std::to_string(frame) + ": " + what);
}

CrashPlayer::Json CrashPlayer::State() { return game.Send(R"({"cmd":"state"})"); }

// True also when a panel covers the garage, since MainUI may stand anywhere in the list; TopScreen
// tells the two cases apart.
bool CrashPlayer::GarageOpen(const Json& state) const
{
    for (const auto& s : state["screens"])
        if (s == "MainUI") return true;
    return false;
}

// The last screen listed other than TipsUI, so MainUI, OffLineUI, TipsUI gives OffLineUI; empty
// when there is none.
std::string CrashPlayer::TopScreen(const Json& state) const
{
    std::string top;
    for (const auto& s : state["screens"])
        if (s != "TipsUI") top = s.get<std::string>();
    return top;
}

void CrashPlayer::Run(int n)
{
    if (n <= 0) return;
    const Json reply = game.SendJson({{"cmd", "frames"}, {"n", n}});
    const long long now = reply.at("frame").get<long long>();
    // The ledger is given the frames the reply says have passed, not n. Run does not refresh
    // garageOpen, so it is as Tap, StartUp or ToGarage last set it.
    ledger.Frames(static_cast<int>(now - frame), garageOpen);
    frame = now;
}

// Makes room for a move of span frames with no income tick in or near it. It first gets 4 frames
// away from the last tick, then, if the next one falls within span + 4, runs to 4 frames past it.
// With span 2 and a tick 5 frames off, 5 <= 6, so it runs 9.
void CrashPlayer::Clear(int span)
{
    if (ledger.FramesSinceTick() < kMargin) Run(kMargin - ledger.FramesSinceTick());
    const int toTick = ledger.FramesToTick();
    if (toTick <= span + kMargin) Run(toTick + kMargin);
}

bool CrashPlayer::Tap(const std::string& node)
{
    Clear(kTapFrames);
    const Json reply = game.SendJson({{"cmd", "tap"}, {"node", node}});
    if (reply.value("ok", true) == false) return false;
    const long long now = reply.at("frame").get<long long>();
    // Booked with the old garageOpen, the screen the tap was made on; the state is read anew
    // afterwards because a tap can open or leave the garage.
    ledger.Frames(static_cast<int>(now - frame), garageOpen);
    frame = now;
    garageOpen = GarageOpen(State());
    return true;
}

// Does not call Clear itself: the caller does, with a span that also covers what follows the drag.
// Unlike Tap, it records a refusal as a fault.
bool CrashPlayer::Drag(int from, const std::string& to, int frames)
{
    const Json reply = game.SendJson(
        {{"cmd", "drag"}, {"from", "pos" + std::to_string(from)}, {"to", to}, {"frames", frames}});
    if (reply.value("ok", true) == false) {
        Fault("drag from pos" + std::to_string(from) + " to " + to + " refused: " + reply.dump());
        return false;
    }
    const long long now = reply.at("frame").get<long long>();
    ledger.Frames(static_cast<int>(now - frame), garageOpen);
    frame = now;
    return true;
}

// Steps the game until its store has answered, then launches the ledger and waits for the garage
// or the tutorial race. Returns false, with the ledger not launched, if the store is not ready
// within 30 seconds of real time.
bool CrashPlayer::StartUp(const StoredSave& found)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    Json state;
    for (;;) {
        // Sent directly, not through Run, because the ledger must not count frames before Launch;
        // they are booked together below.
        const Json reply = game.Send(R"({"cmd":"frames","n":1})");
        frame = reply.at("frame").get<long long>();
        state = State();
        if (state["db"]["isInit"] == true) break;
        if (std::chrono::steady_clock::now() > limit) return false;
        // The storage start-up answers from a worker thread.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (state["db"].value("cloud", "") != expectedCloud)
        Fault("the game talks to the cloud through \"" + state["db"].value("cloud", "") + "\", not \"" + expectedCloud + "\"");
    // The start-up rules read the clock in the frame the store answered.
    ledger.Launch(found, Now(), 1);
    ledger.Frames(static_cast<int>(frame), false);
    // The garage (or the tutorial's delayed race) follows within frames.
    for (int i = 0; i < 120 && !GarageOpen(state) && TopScreen(state) != "GameUI"; ++i) {
        Run(1);
        state = State();
    }
    garageOpen = GarageOpen(state);
    if (garageOpen) {
        // The board fills in the garage's first frame.
        Run(2);
        ledger.GarageOpened();
        CheckBoard(State(), "the start-up");
    }
    return true;
}

// Neither frame nor the ledger moves here, so the model knows nothing of these frames.
void CrashPlayer::StartUpFrames(int frames)
{
    for (int i = 0; i < frames; ++i) game.Send(R"({"cmd":"frames","n":1})");
}

// Slots are compared as text: empty for a free slot, 0 for a gift box, otherwise the car's level.
// Does nothing while the garage is closed.
void CrashPlayer::CheckBoard(const Json& state, const char* after)
{
    if (!GarageOpen(state) || !state.contains("garage")) return;
    if (!state["garage"].value("merges", Json::array()).empty()) {
        Fault(std::string("a merge is still flying after ") + after);
        return;
    }
    std::array<std::string, kSlots> seen{};
    for (const auto& slot : state["garage"]["slots"]) {
        auto& entry = seen[slot["pos"].get<std::size_t>() - 1];
        if (slot["holds"] == "car") entry = std::to_string(slot["level"].get<int>());
        else if (slot["holds"] == "gift") entry = "0";
    }
    // Gift boxes turn up by themselves, on the first free slot.
    for (int s = 1; s <= kSlots; ++s)
        if (seen[static_cast<std::size_t>(s - 1)] == "0" && ledger.Board()[static_cast<std::size_t>(s - 1)].empty())
            if (std::string why = ledger.GiftAppeared(s, firstFreeBefore); !why.empty()) Fault(why + " (after " + after + ")");
    for (int s = 1; s <= kSlots; ++s) {
        const auto& want = ledger.Board()[static_cast<std::size_t>(s - 1)];
        const auto& got = seen[static_cast<std::size_t>(s - 1)];
        if (want != got)
            Fault("after " + std::string(after) + ", slot " + std::to_string(s) + " shows \"" + got +
                  "\" where the ledger has \"" + want + "\"");
    }
}

// Looks at the top screen up to 400 times and deals with whatever covers the garage, one step a
// round, until MainUI is on top.
void CrashPlayer::ToGarage()
{
    for (int i = 0; i < 400; ++i) {
        const Json state = State();
        const std::string top = TopScreen(state);
        if (top == "MainUI") {
            garageOpen = true;
            if (!ledger.GarageEverOpened()) {
                Run(2);
                ledger.GarageOpened();
                CheckBoard(State(), "the garage opened");
            }
            return;
        }
        if (top == "OffLineUI") Offline();
        else if (top == "GameUI") {
            // The tutorial holds its countdown until its overlay is tapped.
            if (state["race"]["isPlay"] != true && ledger.Values().isFirstIn == 0) {
                if (Tap("GameUI/guideBtn")) ledger.TutorialDismissed();
            }
            FinishRace();
            return ToGarage();
        } else if (top == "LoadingUI" || top.empty()) {
            Run(10);
        } else {
            Fault("unexpected screen " + top + " on the way to the garage");
            if (!Tap(top + "/closeBtn")) Tap(top + "/CloseBtn");
        }
    }
    Fault("the garage did not come back");
}

// Makes one random move. Out of 100 rolls, 26 buy, 24 merge, 8 open a gift, 8 race, 4 scrap, 6
// boost, 4 claim coins and 20 idle for 30 to 720 frames, half a second to 12 seconds. A move that
// finds nothing to work on still counts.
void CrashPlayer::Act()
{
    ++moves;
    // Taken before the move changes the board; CheckBoard hands it to the ledger to judge where a
    // gift box appeared.
    firstFreeBefore = ledger.FirstEmptySlot();
    const int roll = std::uniform_int_distribution<int>(0, 99)(rng);
    if (roll < 26) Buy();
    else if (roll < 50) Merge();
    else if (roll < 58) OpenGift();
    else if (roll < 66) Race();
    else if (roll < 70) Scrap();
    else if (roll < 76) Boost();
    else if (roll < 80) FreeCoins();
    else Run(std::uniform_int_distribution<int>(30, 720)(rng));
    CheckBoard(State(), "a move");
}

void CrashPlayer::Buy()
{
    // Read before the tap, as this is the slot the new car should fill; 0 means the board is full.
    // If no car is seen there, level stays 0 and the ledger judges whether that was right.
    const int slot = ledger.FirstEmptySlot();
    if (!Tap("buyCarBtn")) return Fault("no buy button");
    const Json state = State();
    int level = 0;
    if (slot != 0)
        for (const auto& s : state["garage"]["slots"])
            if (s["pos"] == slot && s["holds"] == "car") level = s["level"].get<int>();
    if (std::string why = ledger.Bought(level); !why.empty()) Fault(why);
    if (level) ++bought;
}

// Every (from, to) pair of slots the model says holds two cars of one level
// below the top, so a drag between them merges.
std::vector<std::pair<int, int>> CrashPlayer::MergePairs() const
{
    std::vector<std::pair<int, int>> pairs;
    const auto& board = ledger.Board();
    for (int a = 1; a <= kSlots; ++a)
        for (int b = 1; b <= kSlots; ++b) {
            // The tests for empty and gift slots come before stoi, which throws on an empty text.
            // Both orders are kept: equal cars on 2 and 5 give (2,5) and (5,2).
            const auto& x = board[static_cast<std::size_t>(a - 1)];
            if (a != b && !x.empty() && x != "0" && x == board[static_cast<std::size_t>(b - 1)] && std::stoi(x) < kCarLevelMax)
                pairs.emplace_back(a, b);
        }
    return pairs;
}

void CrashPlayer::Merge()
{
    const std::vector<std::pair<int, int>> pairs = MergePairs();
    const auto& board = ledger.Board();
    if (pairs.empty()) return;
    const auto [from, to] = Pick(rng, pairs);
    // Worked out before Merged can change the board. Two cars of level 4 make a 5, a new best if
    // unlockCarLevel is still 4.
    const bool newBest = std::stoi(board[static_cast<std::size_t>(to - 1)]) + 1 > ledger.Values().unlockCarLevel;
    // 6 moves, 2 for press and release and 60 to land: 68 frames clear of a tick.
    Clear(kDragFrames + 2 + kMergeLanding);
    if (!Drag(from, "pos" + std::to_string(to), kDragFrames)) return;
    if (std::string why = ledger.Merged(from, to); !why.empty()) Fault(why);
    ++merged;
    Run(kMergeLanding);
    if (newBest) Run(kNewBestFrames);
}

void CrashPlayer::OpenGift()
{
    std::vector<int> slots;
    for (int s = 1; s <= kSlots; ++s)
        if (ledger.Board()[static_cast<std::size_t>(s - 1)] == "0") slots.push_back(s);
    if (slots.empty()) return;
    const int slot = Pick(rng, slots);
    Clear(kTapFrames + kGiftPop);
    if (!Tap("pos" + std::to_string(slot))) return Fault("no slot pos" + std::to_string(slot));
    // The box pops open, then its car stands on the slot.
    int level = 0;
    for (int waited = 0; waited < kGiftPop && level == 0; waited += 10) {
        Run(10);
        const Json state = State();
        for (const auto& s : state["garage"]["slots"])
            if (s["pos"] == slot && s["holds"] == "car") level = s["level"].get<int>();
    }
    if (std::string why = ledger.GiftOpened(slot, level); !why.empty()) Fault(why);
    ++gifts;
}

void CrashPlayer::Scrap()
{
    std::vector<int> slots;
    for (int s = 1; s <= kSlots; ++s) {
        const auto& e = ledger.Board()[static_cast<std::size_t>(s - 1)];
        if (!e.empty() && e != "0") slots.push_back(s);
    }
    // Needs three cars, so that at least two are left after the drag.
    if (slots.size() < 3) return;
    const int slot = Pick(rng, slots);
    Clear(kDragFrames + 2);
    if (!Drag(slot, "gcBtn", 4)) return;
    if (std::string why = ledger.Scrapped(slot); !why.empty()) Fault(why);
}

void CrashPlayer::Race()
{
    if (!Tap("beginBtn")) return Fault("no play button");
    FinishRace();
}

// Returns with the race still running: 1.5 seconds is 90 frames. The race is counted in
// FinishRace, not here.
void CrashPlayer::StartRace(double seconds)
{
    if (!Tap("beginBtn")) return Fault("no play button");
    Run(static_cast<int>(seconds * 60));
}

// Polls up to 400 times, closing the revive and box reward screens, until the result shows and
// leads back to the garage.
void CrashPlayer::FinishRace()
{
    ++races;
    for (int i = 0; i < 400; ++i) {
        const Json state = State();
        const std::string top = TopScreen(state);
        if (top == "ReviveUI") Tap("ReviveUI/CloseBtn");
        else if (top == "BoxRewardUI") Tap("BoxRewardUI/CloseBtn");
        else if (top == "ResultUI") {
            const Json text = game.SendJson({{"cmd", "text"}, {"node", "ResultUI/Text2"}});
            const bool win = text.value("text", "") == "Win";
            if (std::string why = ledger.RaceEnded(win); !why.empty()) Fault(why);
            if (win) ++won;
            // A win collects its award, a loss goes back; the buttons take
            // a moment to come up.
            for (int tries = 0; tries < 20 && !garageOpen; ++tries) {
                Run(15);
                if (!Tap(win ? "ResultUI/getBtn" : "ResultUI/backBtn")) Fault("no way back on the result");
            }
            if (!garageOpen) return Fault("the result screen does not go back to the garage");
            // First opening of the garage after a tutorial race, as in ToGarage; GarageEverOpened
            // keeps the step from being taken twice.
            if (!ledger.GarageEverOpened()) {
                Run(2);
                ledger.GarageOpened();
            }
            return;
        } else Run(60);
    }
    Fault("the race did not end");
}

void CrashPlayer::Boost()
{
    Clear(3 * kTapFrames + 2);
    if (!Tap("timeBtn")) return Fault("no boost button");
    // Here the ledger decides first, and its answer picks the tip the game has to show.
    const std::string want = ledger.BoostBought();
    Tap("TimeItemUI/getBtn");
    const std::string tip = State().value("tip", "");
    const std::string expected = want == "success" ? "Accelerate success"
                                 : want == "full"  ? "Acceleration is full"
                                                   : "Insufficient diamond";
    if (tip != expected) Fault("the boost panel said \"" + tip + "\" where the ledger expects \"" + expected + "\"");
    if (want == "success") ++boosts;
    Tap("TimeItemUI/closeBtn");
}

void CrashPlayer::FreeCoins()
{
    Clear(3 * kTapFrames + 2);
    if (!Tap("videoGetBtn")) return Fault("no free coins button");
    Tap("GetCoinsUI/reBtn");
    const std::string tip = State().value("tip", "");
    // The other way round from Boost: the game's tip says whether it paid, and the ledger judges
    // that.
    const bool paid = tip == "Get Gold Coins";
    if (!paid && tip != "No Gold Coins Can Get") Fault("the free coins panel said \"" + tip + "\"");
    if (std::string why = ledger.FreeCoinsClaimed(paid); !why.empty()) Fault(why);
    if (paid) ++claims;
    else Tap("GetCoinsUI/closeBtn");
}

void CrashPlayer::Offline()
{
    if (!ledger.OfflineWaiting()) Fault("the offline panel opened with no offline gold in the ledger");
    // The claim button pays three times the amount, closing the panel once.
    const bool triple = std::uniform_int_distribution<int>(0, 1)(rng) == 0;
    if (!Tap(triple ? "OffLineUI/getBtn" : "OffLineUI/CloseBtn")) return Fault("no button on the offline panel");
    ledger.OfflineClaimed(triple ? 3 : 1);
    ++claims;
}

bool CrashPlayer::OfflinePanelOpen() { return TopScreen(State()) == "OffLineUI"; }

// A Merge cut short: two purchases raise the chance of a pair, and there is no wait for the
// landing.
void CrashPlayer::StartMerge()
{
    Buy();
    Buy();
    const std::vector<std::pair<int, int>> pairs = MergePairs();
    if (pairs.empty()) return;
    const auto [from, to] = Pick(rng, pairs);
    Clear(kDragFrames + 2 + kMergeLanding);
    if (!Drag(from, "pos" + std::to_string(to), kDragFrames)) return;
    // Copied before Merged can change it, so that the ledger can be given the offer as it was
    // before the merge.
    const std::set<int> offer = ledger.Values().ranBuyCarId;
    if (std::string why = ledger.Merged(from, to); !why.empty()) Fault(why);
    ledger.OfferMayStillBe(offer);
    ++merged;
    // The kill follows while the merged car is still flying to its slot.
}

void CrashPlayer::OpenPanel()
{
    const int which = std::uniform_int_distribution<int>(0, 2)(rng);
    Clear(kTapFrames);
    Tap(which == 0 ? "timeBtn" : which == 1 ? "videoGetBtn" : "phyBg");
}

ExpectedSave CrashPlayer::Save()
{
    // The expected save is fixed before the pause is sent, with one added to saveCount for the
    // save the pause itself makes.
    ExpectedSave saved = ledger.Expected(Now());
    ++saved.saveCount;
    const Json paused = game.Send(R"({"cmd":"pause"})");
    if (paused.value("paused", false) != true) Fault("the pause was not taken: " + paused.dump());
    frame = paused.at("frame").get<long long>();
    ledger.Saved();
    const Json resumed = game.Send(R"({"cmd":"resume"})");
    const long long now = resumed.at("frame").get<long long>();
    ledger.Frames(static_cast<int>(now - frame), garageOpen);
    frame = now;
    return saved;
}

// Like Save, but leaves the game paused and updates neither frame nor the ledger.
ExpectedSave CrashPlayer::PauseSave()
{
    ExpectedSave saved = ledger.Expected(Now());
    ++saved.saveCount;
    const Json paused = game.Send(R"({"cmd":"pause"})");
    if (paused.value("paused", false) != true) Fault("the pause was not taken: " + paused.dump());
    return saved;
}

// Posts the pause without reading a reply, so the save may not have finished, or even begun, when
// this returns.
ExpectedSave CrashPlayer::PostSave()
{
    ExpectedSave saved = ledger.Expected(Now());
    ++saved.saveCount;
    game.Post(R"({"cmd":"pause"})");
    return saved;
}

} // namespace crash
