#include "GameProcess.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Json = GameProcess::Json;

// The player values a save writes, as the state reply shows them. The save
// also stamps "LastOutTime" with the moment it runs, which no state read
// before it can know, so that one is left out.
const char* const kSavedExact[] = {"UserId",      "UnlockCarLevel", "PosCarId", "RoadId",        "CarModelId",
                                   "RanBuyCarId", "CarAllLevel",    "PhyNum",   "SpeedIsAllDay", "CarPosUnlockLevel",
                                   "IsFirstIn"};
// Stored as 32-bit floats: money is an exact decimal in memory and reads
// back as the float the save wrote.
const char* const kSavedAsFloat[] = {"Gold", "Diamond", "VideoGetGold", "OffLineGetGold", "SpeedDoubleSeconds",
                                     "SpeedThreeSecods"};

std::string AsStoredFloat(const Json& value)
{
    const double v = value.is_string() ? std::strtod(value.get<std::string>().c_str(), nullptr) : value.get<double>();
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(static_cast<float>(v)));
    return text;
}

// The car-level score a car adds: its level below 3, else twice it less one.
int Weight(int level) { return level < 3 ? level : 2 * level - 1; }

// The garage stage a car-level score reaches, by the shipped garage table.
int GarageStage(int score)
{
    static const Json garage = [] {
        std::ifstream in(DG_RES_DIR "/Cfg/garage.json");
        return Json::parse(in);
    }();
    int stage = 1;
    for (int i = 1; i <= 8; ++i)
        if (score >= garage.at(std::to_string(i)).at("need_carlv").get<int>()) stage = i;
    return stage;
}

// What a save of this moment writes: the player values, with the board and
// the score as they will be once a merge still flying has landed.
Json SavedValues(const Json& state)
{
    Json player = state.at("player");
    for (const auto& merge : state.value("garage", Json::object()).value("merges", Json::array())) {
        const int to = merge.at("to").get<int>();
        player["PosCarId"][merge.at("pos").get<int>() - 1] = std::to_string(to);
        const int landed = player["CarAllLevelOld"].get<int>() + Weight(to);
        if (landed > player["CarAllLevel"].get<int>()) {
            player["CarAllLevel"] = landed;
            player["CarPosUnlockLevel"] = std::max(player["CarPosUnlockLevel"].get<int>(), GarageStage(landed));
        }
    }
    Json out = Json::object();
    for (const char* key : kSavedExact) out[key] = player.at(key);
    for (const char* key : kSavedAsFloat) out[key] = AsStoredFloat(player.at(key));
    // A gift box is saved as "0" but the garage does not put it back: the
    // restored board turns its record into an empty slot.
    for (auto& slot : out["PosCarId"])
        if (slot == "0") slot = "";
    return out;
}

// What stands on each slot, once a merge still flying has landed: a car's
// level, "gift", or nothing.
using Board = std::array<std::string, 12>;

Board LandedBoard(const Json& state)
{
    Board board;
    for (const auto& slot : state["garage"]["slots"]) {
        auto& entry = board[slot["pos"].get<std::size_t>() - 1];
        if (slot["holds"] == "car") entry = std::to_string(slot["level"].get<int>());
        else if (slot["holds"] == "gift") entry = "gift";
    }
    for (const auto& merge : state["garage"]["merges"])
        board[merge["pos"].get<std::size_t>() - 1] = std::to_string(merge["to"].get<int>());
    return board;
}

std::string Text(const Board& board)
{
    std::string out;
    for (const auto& slot : board) out += slot + "|";
    return out;
}

// The board's own invariants: the score is the sum of the weights of the
// cars (a merge still flying counts as landed: the player data adds the new
// car's weight when it lands), the best score is never below it, and every
// car stands in its slot record.
void ExpectBoardInvariants(const Json& state, const std::string& when)
{
    for (const auto& slot : state["garage"]["slots"])
        if (slot["holds"] == "car") {
            EXPECT_EQ(slot["record"], std::to_string(slot["level"].get<int>())) << when << ": slot " << slot["pos"];
        }
    int sum = 0;
    for (const auto& level : LandedBoard(state))
        if (!level.empty() && level != "gift") sum += Weight(std::stoi(level));
    int flying = 0;
    for (const auto& merge : state["garage"]["merges"]) flying += Weight(merge["to"].get<int>());
    const Json& player = state["player"];
    EXPECT_EQ(player["CarAllLevelOld"].get<int>() + flying, sum) << when << ": the score is the sum of the cars' weights";
    if (flying == 0) {
        EXPECT_GE(player["CarAllLevel"].get<int>(), sum) << when << ": the best score is below the board's";
    }
}

std::string Differences(const Json& found, const Json& expected)
{
    std::string out;
    for (const auto& [key, value] : expected.items()) {
        const Json got = found.value(key, Json());
        if (got != value) out += " " + key + ": " + got.dump() + " instead of " + value.dump() + ";";
    }
    return out.empty() ? " none" : out;
}

bool IsOpen(const Json& state, const std::string& screen)
{
    for (const auto& s : state["screens"])
        if (s == screen) return true;
    return false;
}

// The screen on top, tips aside (they close by themselves).
std::string TopScreen(const Json& state)
{
    std::string top;
    for (const auto& s : state["screens"])
        if (s != "TipsUI") top = s.get<std::string>();
    return top;
}

// Plays the game through the automation protocol the way a player would:
// buttons and drags, races that drive themselves.
class Playthrough {
public:
    Playthrough(GameProcess& game, std::mt19937& rng) : game(game), rng(rng) {}

    Json State() { return game.Send(R"({"cmd":"state"})"); }
    Json Wait(double seconds) { return game.SendJson({{"cmd", "wait"}, {"seconds", seconds}}); }
    bool Tap(const std::string& node) { return game.SendJson({{"cmd", "tap"}, {"node", node}})["ok"] == true; }

    // Whatever is open (the first launch's tutorial race, a result, a panel
    // the start-up opened), ends in the garage with nothing over it.
    void ToGarage()
    {
        for (int i = 0; i < 400; ++i) {
            const Json state = State();
            const std::string top = TopScreen(state);
            if (top == "MainUI") return;
            if (top == "GameUI") {
                // The tutorial holds its countdown until its overlay is tapped.
                if (state["race"]["isPlay"] != true) Tap("GameUI/guideBtn");
                Wait(0.5);
            } else if (top == "ResultUI") {
                if (!Tap("ResultUI/backBtn")) Tap("ResultUI/getBtn");
            } else if (top == "ReviveUI") {
                Tap("ReviveUI/CloseBtn");
            } else if (top == "LoadingUI" || top.empty()) {
                game.Send(R"({"cmd":"frames","n":10})");
            } else if (!Tap(top + "/closeBtn") && !Tap(top + "/CloseBtn")) {
                Tap(top + "/getBtn");
            }
        }
        FAIL() << "the garage did not come back: " << State().dump();
    }

    void StartRace() { ASSERT_TRUE(Tap("beginBtn")) << State().dump(); }

    // Until the race ends (the autopilot drifts into every corner), then back.
    void FinishRace()
    {
        for (int i = 0; i < 300; ++i) {
            const Json state = State();
            if (IsOpen(state, "ResultUI") || IsOpen(state, "ReviveUI")) break;
            Wait(1.0);
        }
        ToGarage();
        ++races;
    }

    void Buy()
    {
        const std::size_t before = Slots("car").size();
        Tap("buyCarBtn");
        if (Slots("car").size() > before) ++buys;
    }

    void OpenGift()
    {
        const auto slots = Slots("gift");
        if (slots.empty()) return;
        giftSlot = Pick(slots);
        Tap("pos" + std::to_string(giftSlot));
    }

    // Drags a car into the bin.
    void Scrap()
    {
        const auto slots = Slots("car");
        if (slots.size() < 3) return;
        scrapSlot = Pick(slots);
        const Json drag = game.SendJson(
            {{"cmd", "drag"}, {"from", "pos" + std::to_string(scrapSlot)}, {"to", "gcBtn"}, {"frames", 4}});
        ASSERT_EQ(drag["ok"], true) << drag.dump();
    }

    // Drags a car onto another of the same level.
    void Merge()
    {
        const Json slots = State()["garage"]["slots"];
        std::vector<std::pair<int, int>> pairs;
        for (const auto& a : slots)
            for (const auto& b : slots)
                if (a["pos"] != b["pos"] && a["holds"] == "car" && b["holds"] == "car" && a["level"] == b["level"] &&
                    a["level"].get<int>() < 30)
                    pairs.emplace_back(a["pos"].get<int>(), b["pos"].get<int>());
        if (pairs.empty()) return;
        const auto [from, to] = pairs[std::uniform_int_distribution<std::size_t>(0, pairs.size() - 1)(rng)];
        mergeFrom = from;
        mergeTo = to;
        const std::size_t before = Slots("car").size();
        const Json drag = game.SendJson({{"cmd", "drag"},
                                         {"from", "pos" + std::to_string(from)},
                                         {"to", "pos" + std::to_string(to)},
                                         {"frames", 6}});
        ASSERT_EQ(drag["ok"], true) << drag.dump();
        if (Slots("car").size() < before) ++merges;
    }

    // One thing a player does in the garage between two saves. No car may
    // vanish or appear but by what the move does: a purchase adds one on an
    // empty slot, a merge turns two cars of a level into one of the next on
    // the target, a gift box becomes its car, the bin takes one; gift boxes
    // turn up on empty slots at any time.
    void Act()
    {
        const Board before = LandedBoard(State());
        giftSlot = scrapSlot = mergeFrom = mergeTo = 0;
        const int roll = std::uniform_int_distribution<int>(0, 99)(rng);
        const char* move = "a wait";
        if (roll < 30) {
            move = "a purchase";
            Buy();
        } else if (roll < 55) {
            move = "a merge";
            Merge();
        } else if (roll < 65) {
            move = "a gift box opened";
            OpenGift();
        } else if (roll < 73) {
            move = "a race";
            StartRace();
            FinishRace();
        } else if (roll < 78) {
            move = "a car scrapped";
            Scrap();
        } else Wait(std::uniform_real_distribution<double>(1.0, 12.0)(rng));
        const Json state = State();
        const Board after = LandedBoard(state);
        ExpectBoardInvariants(state, std::string("after ") + move);
        std::vector<int> changed;
        for (int s = 1; s <= 12; ++s) {
            const auto& b = before[static_cast<std::size_t>(s - 1)];
            const auto& a = after[static_cast<std::size_t>(s - 1)];
            if (b != a && !(b.empty() && a == "gift")) changed.push_back(s);
        }
        const auto was = [&](int s) { return before[static_cast<std::size_t>(s - 1)]; };
        const auto is = [&](int s) { return after[static_cast<std::size_t>(s - 1)]; };
        bool explained = changed.empty();
        if (!explained && roll < 30)
            explained = changed.size() == 1 && was(changed[0]).empty() && !is(changed[0]).empty() && is(changed[0]) != "gift";
        else if (!explained && roll < 55)
            explained = changed == std::vector<int>{std::min(mergeFrom, mergeTo), std::max(mergeFrom, mergeTo)} &&
                        is(mergeFrom).empty() && was(mergeFrom) == was(mergeTo) &&
                        is(mergeTo) == std::to_string(std::stoi(was(mergeTo)) + 1);
        else if (!explained && roll < 65)
            explained = changed == std::vector<int>{giftSlot} && was(giftSlot) == "gift" && !is(giftSlot).empty();
        else if (!explained && roll >= 73 && roll < 78)
            explained = changed == std::vector<int>{scrapSlot} && is(scrapSlot).empty();
        EXPECT_TRUE(explained) << move << " changed the board from " << Text(before) << " to " << Text(after);
    }

    // A save the game has answered for: what it wrote is the state just
    // before it, since the pause saves before that frame's step runs.
    Json AcknowledgedSave()
    {
        Json saved = SavedValues(State());
        EXPECT_EQ(game.Send(R"({"cmd":"pause"})")["ok"], true);
        EXPECT_EQ(game.Send(R"({"cmd":"resume"})")["ok"], true);
        return saved;
    }

    int races = 0;
    int merges = 0;
    int buys = 0;

private:
    std::vector<int> Slots(const char* holds)
    {
        std::vector<int> out;
        const Json state = State();
        for (const auto& slot : state["garage"]["slots"])
            if (slot["holds"] == holds) out.push_back(slot["pos"].get<int>());
        return out;
    }
    int Pick(const std::vector<int>& from)
    {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
    }

    GameProcess& game;
    std::mt19937& rng;
    int giftSlot = 0;
    int scrapSlot = 0;
    int mergeFrom = 0;
    int mergeTo = 0;
};

} // namespace

// Each round plays the game (buys, merges, gifts, races), saving between its
// moves, and ends with a save that is not waited for and SIGKILL at a random
// instant around it. The next start must open its store and find exactly one
// complete save: the last acknowledged one or the one the kill raced against,
// never a mix and never an older one. DG_CRASH_ROUNDS raises the count (the
// reliability run uses 1000).
TEST(CrashSafetyE2E, EveryRestartAfterAKillFindsExactlyTheLastCompleteSave)
{
    const auto home = std::filesystem::temp_directory_path() / ("dg-e2e-crash-" + std::to_string(getpid()));
    std::filesystem::remove_all(home);
    const char* env = std::getenv("DG_CRASH_ROUNDS");
    const int rounds = env ? std::atoi(env) : 24;
    std::mt19937 rng(20261223);
    const std::vector<std::string> args{"--ad-id=0a1b2c3d-4e5f-4a6b-8c7d-8e9f0a1b2c3d", "--autopilot"};

    // What the store may hold after the kill: the last save the game
    // answered for, and the one in flight when it died.
    Json acknowledged;
    Json inFlight;
    int foundAcknowledged = 0, foundInFlight = 0, races = 0, merges = 0, buys = 0;
    for (int round = 0; round < rounds; ++round) {
        GameProcess game(home, args);
        Playthrough player(game, rng);
        Json state = game.WaitForStartUp();
        ASSERT_EQ(state["db"]["storeOpen"], true) << "round " << round;
        ASSERT_EQ(state["db"]["isInit"], true) << "round " << round;
        // The player data reads the store in the start-up's continuation.
        game.Send(R"({"cmd":"frames","n":2})");
        state = player.State();
        if (round > 0) {
            const Json found = SavedValues(state);
            ExpectBoardInvariants(state, "round " + std::to_string(round) + ", restarted");
            const bool isAcknowledged = found == acknowledged;
            const bool isInFlight = found == inFlight;
            ASSERT_TRUE(isAcknowledged || isInFlight)
                << "round " << round << ": the store holds neither complete save.\n against the acknowledged one:"
                << Differences(found, acknowledged) << "\n against the one in flight:" << Differences(found, inFlight);
            if (isAcknowledged) ++foundAcknowledged;
            if (isInFlight && !isAcknowledged) ++foundInFlight;
        }

        player.ToGarage();
        ASSERT_FALSE(HasFatalFailure());
        const int saves = std::uniform_int_distribution<int>(1, 4)(rng);
        for (int i = 0; i < saves; ++i) {
            const int moves = std::uniform_int_distribution<int>(1, 3)(rng);
            for (int m = 0; m < moves; ++m) {
                player.Act();
                ASSERT_FALSE(HasFatalFailure()) << "round " << round;
            }
            acknowledged = player.AcknowledgedSave();
        }
        // Something changes after the last acknowledged save, so that the
        // save in flight differs from it; now and then the kill lands mid-race.
        const int last = std::uniform_int_distribution<int>(0, 9)(rng);
        if (last == 0) {
            player.StartRace();
            player.Wait(std::uniform_real_distribution<double>(0.5, 5.0)(rng));
        } else if (last <= 3) {
            // The kill lands while the two halves of a merge still fly.
            player.Buy();
            player.Buy();
            player.Merge();
        } else {
            player.Act();
            player.Wait(std::uniform_real_distribution<double>(0.1, 6.0)(rng));
        }
        ASSERT_FALSE(HasFatalFailure()) << "round " << round;
        inFlight = SavedValues(player.State());
        game.Post(R"({"cmd":"pause"})");
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(rng)));
        game.Kill();
        races += player.races;
        merges += player.merges;
        buys += player.buys;
    }
    std::cout << "[ crash    ] " << rounds << " rounds, " << buys << " cars bought, " << merges << " merges, " << races
              << " races; restarts found the acknowledged save "
              << foundAcknowledged << " times, the one in flight " << foundInFlight << " times\n";
    std::filesystem::remove_all(home);
}
