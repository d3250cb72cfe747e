/*
 * Checks how PlayerDate turns stored values into a player's state, keeps that state within its
 * rules and writes it back. Most tests put values into an in-memory store, call InitData and read
 * the getters; others use the setters or frame steps and then look at the store or at the counters
 * of the garage and offline panels. LastOutTime against a fixed clock decides energy, boosts and
 * offline earnings. Saving works only after the storage is marked ready and InitData has
 * succeeded, so the fixture sets isInit itself.
 */
#include "support/GameFixture.h"

#include "game/data/DBMgr.h"
#include "game/data/PlayerDate.h"
#include "game/ui/UIMgr.h"

#include "engine/core/Log.h"
#include "engine/storage/MemoryKeyValueStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using engine::Decimal;
using game::PlayerDate;
using game_test::GameWorld;
using game_test::kDefaultNow;

namespace {

// kDefaultNow is 80 000 s into its UTC day: absences up to that stay on the day.
constexpr std::int64_t kMidnight = kDefaultNow - 80'000;

// The start-up is not run here, so the constructor sets isInit by hand; without it SaveData would
// write nothing. The store and player members are references into game, and members are
// initialised in the order they are declared, so game has to stay first.
class PlayerDateTest : public ::testing::Test {
protected:
    // A store the storage start-up has finished with.
    PlayerDateTest() { game::DBMgr::Ins().isInit = true; }

    // Stored values of a player who saved `away` seconds before now.
    void SavedAgo(std::int64_t away)
    {
        // A stored id marks an existing player. A negative `away` gives a save time in the future,
        // as after a clock set back.
        store.SetString("UserId", "1600000000");
        store.SetString("LastOutTime", std::to_string(kDefaultNow - away));
    }
    // The panel counters and the income payments need the garage open, so tests that check them
    // call this first.
    void OpenGarage() { game.uiMgr.OpenUI(game::UIType::MainUI); }

    GameWorld game;
    engine::KeyValueStore& store = *game.store;
    PlayerDate& player = game.player;
};

} // namespace

TEST_F(PlayerDateTest, AnEmptyStoreGivesANewPlayer)
{
    player.InitData();
    EXPECT_EQ(player.OffLineGetGold(), 0);
    EXPECT_EQ(player.Gold(), 0);
    EXPECT_EQ(player.Diamond(), 0);
    EXPECT_EQ(player.UnlockCarLevel(), 1);
    // A score of 1 reaches the first garage stage: 4 slots in the test table.
    EXPECT_EQ(player.CarUnlockPos(), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(player.PosCarId(), PlayerDate::SlotList{});
    EXPECT_EQ(player.RoadId(), 1);
    EXPECT_EQ(player.CarModelId(), "1");
    EXPECT_EQ(player.RanBuyCarId(), 1);
    EXPECT_EQ(player.VideoGetGold(), 0);
    // The current score starts at 0 while its high mark starts at 1, and it is the high mark that
    // opens the first stage's slots.
    EXPECT_EQ(player.CarAllLevelOld(), 0);
    EXPECT_EQ(player.CarAllLevel(), 1);
    EXPECT_EQ(player.LastOutTime(), "0");
    EXPECT_EQ(player.PhyNum(), 30) << "the refill from time 0 fills it";
    EXPECT_EQ(player.SpeedDoubleSeconds(), 0);
    EXPECT_EQ(player.SpeedThreeSecods(), 0);
    EXPECT_FALSE(player.SpeedIsAllDay());
    // A new player's id is the current time in seconds, so the fixed clock makes it predictable.
    EXPECT_EQ(player.UserId(), std::to_string(kDefaultNow));
    EXPECT_EQ(player.CarPosUnlockLevel(), 1);
    EXPECT_EQ(player.IsFirstIn(), 0);
    EXPECT_EQ(game.offLineUI.shows, 0) << "no offline panel";
}

TEST_F(PlayerDateTest, EnergyRefillsOnePointPerPeriodAway)
{
    struct Case {
        int stored;
        std::int64_t away;
        int expected;
    };
    // One point comes back per full 300 s: 1000 s give 3, so 10 becomes 13, while 299 s give none
    // and 300 s exactly one. The total stops at 30, so 29 plus 3 reads as 30.
    const Case cases[] = {
        {10, 1000, 13}, {10, 299, 10}, {29, 1000, 30}, {0, 300, 1},
        // A clock set back takes nothing away.
        {10, -600, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " after " << c.away << " s");
        SavedAgo(c.away);
        store.SetInt("PhyNum", c.stored);
        player.InitData();
        EXPECT_EQ(player.PhyNum(), c.expected);
    }
}

TEST_F(PlayerDateTest, BoostsCountDownTripleFirstAndEndWithTheDay)
{
    struct Case {
        const char* name;
        float three, twice;
        bool allDay;
        std::int64_t last;
        float expectThree, expectTwice;
        bool expectAllDay;
    };
    // Time away is taken from the triple boost first and the rest from the double: after 30 s the
    // triple's 20 are gone and the double loses 10, leaving 90. An all-day boost does not stop the
    // triple from running down while away, so 20 becomes 10. In the last case 80 001 s away would
    // use up both timers anyway; the all-day flag is what proves that a new day ends the boosts.
    const Case cases[] = {
        {"triple used up, then double", 20, 100, false, kDefaultNow - 30, 0, 90, false},
        {"within the triple time", 20, 100, false, kDefaultNow - 10, 10, 100, false},
        {"both used up", 20, 100, false, kDefaultNow - 200, 0, 0, false},
        {"all day stays on within the day", 20, 0, true, kDefaultNow - 10, 10, 0, true},
        {"clock set back grants nothing", 20, 100, false, kDefaultNow + 600, 20, 100, false},
        {"yesterday ends every boost", 500, 500, true, kMidnight - 1, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases give absolute save times, because the last one is placed relative to midnight and
        // not to now.
        store.SetString("LastOutTime", std::to_string(c.last));
        store.SetFloat("SpeedThreeSecods", c.three);
        store.SetFloat("SpeedDoubleSeconds", c.twice);
        store.SetInt("SpeedIsAllDay", c.allDay ? 1 : 0);
        player.InitData();
        EXPECT_FLOAT_EQ(player.SpeedThreeSecods(), c.expectThree);
        EXPECT_FLOAT_EQ(player.SpeedDoubleSeconds(), c.expectTwice);
        EXPECT_EQ(player.SpeedIsAllDay(), c.expectAllDay);
    }
}

TEST_F(PlayerDateTest, OfflineEarningsPayEveryMatchingBracketOnTheBalance)
{
    // Test brackets (units of 360 s beyond the first 600 s): (0, 10] pays
    // 0.1, (5, 20] pays 0.25, (20, 40] pays 0.5 of the balance.
    struct Case {
        const char* name;
        std::int64_t away;
        float carried;
        const char* expected;
    };
    // Shares of all matching brackets add up on the balance of 1234. Three units match only the
    // first: 123.4. Seven lie in the first two, 0.1 + 0.25 = 0.35, which gives 431.9. Twenty still
    // belong to (5, 20] but not yet to (20, 40], so 0.25 gives 308.5. Fifty match none and pay
    // nothing. Unclaimed gold from before is added on top: 123.4 + 7 = 130.4.
    const Case cases[] = {
        {"within the free stretch", 600, 0, "0"},
        {"free stretch, unclaimed gold still offered", 600, 7, "7"},
        {"first bracket", 600 + 3 * 360, 0, "123.4"},
        {"two brackets overlap", 600 + 7 * 360, 0, "431.9"},
        {"upper bound belongs to the bracket", 600 + 20 * 360, 0, "308.5"},
        {"beyond every bracket", 600 + 50 * 360, 0, "0"},
        {"carried over and added", 600 + 3 * 360, 7, "130.4"},
        {"clock set back", -5000, 0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::log::Capture log;
        // The counter runs on through all cases, so only the difference tells whether this load
        // opened the panel.
        const int shownBefore = game.offLineUI.shows;
        SavedAgo(c.away);
        store.SetFloat("Gold", 1234.0f);
        store.SetFloat("OffLineGetGold", c.carried);
        player.InitData();
        EXPECT_EQ(player.OffLineGetGold(), Decimal::Parse(c.expected));
        const bool panel = Decimal::Parse(c.expected) > 0;
        EXPECT_EQ(game.offLineUI.shows - shownBefore, panel ? 1 : 0);
        // Closed again so that the next case starts without the panel and can be seen to open it.
        game.uiMgr.CloseUI(game::UIType::OffLineUI);
    }
}

TEST_F(PlayerDateTest, MoneyIsStoredAsAFloat)
{
    player.InitData();
    player.SetGold(Decimal(123456789));
    player.SetDiamond(Decimal::Parse("0.1"));
    player.SaveData();
    player.InitData();
    // The nearest float to 123456789 is 123456792, and turning it back into a Decimal keeps seven
    // significant digits, which gives 123456800. Large balances therefore lose their last digits
    // with a save and a load.
    EXPECT_EQ(player.Gold(), Decimal(123456800));
    EXPECT_EQ(player.Diamond(), Decimal::Parse("0.1")) << "seven digits of a float come back exactly";
}

TEST_F(PlayerDateTest, AddGoldIgnoresNegativeAmountsAndSaturates)
{
    const Decimal top = Decimal::MaxValue();
    struct Case {
        Decimal balance, n, expected;
    };
    // A sum past the largest Decimal stops there instead of overflowing, so top - 1 plus 5 is top.
    // A negative amount leaves the balance as it was and is not subtracted. AddVideoGetGold keeps
    // the same two rules.
    const Case cases[] = {
        {10, 5, 15},
        {10, -5, 10},
        {top, 1, top},
        {top - 1, 5, top},
        {Decimal::Parse("0.5"), Decimal::Parse("0.25"), Decimal::Parse("0.75")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.balance << " + " << c.n);
        player.SetGold(c.balance);
        player.AddGold(c.n);
        EXPECT_EQ(player.Gold(), c.expected);
        player.SetVideoGetGold(c.balance);
        player.AddVideoGetGold(c.n);
        EXPECT_EQ(player.VideoGetGold(), c.expected);
    }
}

TEST_F(PlayerDateTest, SetterRules)
{
    player.SetUnlockCarLevel(5);
    // A level above 30 is refused, not clamped: the value stays 5 and does not become 30.
    player.SetUnlockCarLevel(31);
    EXPECT_EQ(player.UnlockCarLevel(), 5) << "above the cap";
    player.SetUnlockCarLevel(3);
    EXPECT_EQ(player.UnlockCarLevel(), 5) << "only rises";
    player.SetUnlockCarLevel(30);
    EXPECT_EQ(player.UnlockCarLevel(), 30);

    player.SetCarModelId("0");
    EXPECT_EQ(player.CarModelId(), "1");
    player.SetCarModelId("12");
    EXPECT_EQ(player.CarModelId(), "12");

    // Energy is clamped, unlike the car level: -3 becomes 0 and 99 becomes 30.
    player.SetPhyNum(-3);
    EXPECT_EQ(player.PhyNum(), 0);
    player.SetPhyNum(99);
    EXPECT_EQ(player.PhyNum(), 30);

    player.SetSpeedThreeSecods(-1);
    player.SetSpeedDoubleSeconds(-0.5f);
    EXPECT_EQ(player.SpeedThreeSecods(), 0);
    EXPECT_EQ(player.SpeedDoubleSeconds(), 0);

    struct Rate {
        bool allDay;
        float three, twice;
        int expected;
    };
    // The rates do not multiply. An all-day boost gives 3 with no time left on either timer, and
    // triple and double together give 3, not 6.
    for (const Rate& r : {Rate{true, 0, 0, 3}, Rate{false, 1, 1, 3}, Rate{false, 0, 1, 2}, Rate{false, 0, 0, 1}}) {
        player.SetSpeedIsAllDay(r.allDay);
        player.SetSpeedThreeSecods(r.three);
        player.SetSpeedDoubleSeconds(r.twice);
        EXPECT_EQ(player.GetTimeItemRate(), r.expected);
    }
    player.ResetTimeItem();
    EXPECT_EQ(player.GetTimeItemRate(), 1);

    // What counts is the UTC day, not the time between: 86 399 s apart within one day is no
    // crossing, while one second across midnight is. The last check has the later time first, so
    // the order of the arguments does not matter.
    EXPECT_FALSE(PlayerDate::IsCroosZeroTime(kMidnight, kMidnight + 86399));
    EXPECT_TRUE(PlayerDate::IsCroosZeroTime(kMidnight - 1, kMidnight));
    EXPECT_TRUE(PlayerDate::IsCroosZeroTime(kMidnight + 86400, kMidnight));
}

// CarAllLevelOld is the current score and may fall; CarAllLevel is the highest one reached and
// opens the slots. A fall must still refresh the income label, but neither closes slots nor
// updates them again.
TEST_F(PlayerDateTest, TheCarLevelScoreOnlyEverOpensSlots)
{
    player.InitData();
    OpenGarage();
    // Test garage: a score of 10 opens stage 2 with 5 slots, 20 stage 3 with 6.
    player.SetCarAllLevelOld(12);
    EXPECT_EQ(player.CarAllLevelOld(), 12);
    EXPECT_EQ(player.CarAllLevel(), 12);
    EXPECT_EQ(player.CarUnlockPos(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(player.CarPosUnlockLevel(), 2);
    // One counter goes up with each of the two score changes, the other only when slots are
    // opened. That is why the drop to 3 below raises the first to 2 and leaves the second at 1.
    EXPECT_EQ(game.mainUI.resetPerGoldText, 1);
    EXPECT_EQ(game.mainUI.updateUnlockCarPos, 1);

    player.SetCarAllLevelOld(3);
    EXPECT_EQ(player.CarAllLevelOld(), 3);
    EXPECT_EQ(player.CarAllLevel(), 12) << "the high mark stays";
    EXPECT_EQ(player.CarUnlockPos().size(), 5u) << "slots never close";
    EXPECT_EQ(game.mainUI.resetPerGoldText, 2);
    EXPECT_EQ(game.mainUI.updateUnlockCarPos, 1);

    player.SetCarAllLevel(25);
    EXPECT_EQ(player.CarUnlockPos().size(), 6u);
    EXPECT_EQ(player.CarPosUnlockLevel(), 3);
    // Even setting the high mark itself down to 1 leaves the 6 slots and stage 3 in place.
    player.SetCarAllLevel(1);
    EXPECT_EQ(player.CarUnlockPos().size(), 6u);
    EXPECT_EQ(player.CarPosUnlockLevel(), 3) << "the stage reached stays";
}

TEST_F(PlayerDateTest, TheFrameStepPaysEveryFiveSecondsAndCountsBoostsDown)
{
    OpenGarage();
    game.Step(1, 4.9f);
    EXPECT_EQ(game.mainUI.carIncome, 0);
    // 4.9 + 0.2 passes 5 s, and the count restarts at 0 and not at 0.1. The 6 s frame after it
    // likewise pays once and drops its extra second.
    game.Step(1, 0.2f);
    EXPECT_EQ(game.mainUI.carIncome, 1);
    EXPECT_EQ(player.goldNumCount, 0);
    game.Step(1, 6.0f);
    EXPECT_EQ(game.mainUI.carIncome, 2) << "one tick for a long frame";
    EXPECT_EQ(player.goldNumCount, 0) << "the rest of the frame is dropped";

    player.SetSpeedThreeSecods(1.0f);
    player.SetSpeedDoubleSeconds(2.0f);
    // Cleared here so that only label updates caused by the frames below are counted. One is due
    // when a boost runs out, not on every frame it counts down.
    game.mainUI.resetTimeItemText = 0;
    game.Step(1, 0.5f);
    EXPECT_FLOAT_EQ(player.SpeedThreeSecods(), 0.5f);
    EXPECT_FLOAT_EQ(player.SpeedDoubleSeconds(), 2.0f);
    EXPECT_EQ(game.mainUI.resetTimeItemText, 0);
    // The triple has 0.5 s left and the frame lasts 1 s. The triple stops at 0 and the double
    // keeps its full 2 s, unlike the countdown for time away in InitData, which passes the rest
    // on.
    game.Step(1, 1.0f);
    EXPECT_EQ(player.SpeedThreeSecods(), 0.0f);
    EXPECT_FLOAT_EQ(player.SpeedDoubleSeconds(), 2.0f) << "the triple's overrun is not taken from the double";
    EXPECT_EQ(game.mainUI.resetTimeItemText, 1) << "the labels drop from triple to double";
    game.Step(1, 1.5f);
    EXPECT_FLOAT_EQ(player.SpeedDoubleSeconds(), 0.5f);
    EXPECT_EQ(game.mainUI.resetTimeItemText, 1);
    game.Step(1, 1.0f);
    EXPECT_EQ(player.SpeedDoubleSeconds(), 0.0f);
    EXPECT_EQ(game.mainUI.resetTimeItemText, 2);

    player.SetSpeedIsAllDay(true);
    player.SetSpeedThreeSecods(3.0f);
    // The frames since the last payment add up to 0.5 + 1 + 1.5 + 1 + 1 = 5 s here, and the check
    // at the end still expects two payments. Lengthening one of these steps can add a third while
    // the garage is open.
    game.Step(1, 1.0f);
    EXPECT_FLOAT_EQ(player.SpeedThreeSecods(), 3.0f) << "all day: nothing counts";

    // With the garage closed the period still restarts, and nothing is paid.
    game.uiMgr.CloseUI(game::UIType::MainUI);
    game.Step(1, 5.5f);
    EXPECT_EQ(game.mainUI.carIncome, 2);
    EXPECT_EQ(player.goldNumCount, 0);
}

TEST_F(PlayerDateTest, SaveDataWritesEveryValueAndTheSlotText)
{
    // SaveData refuses to write unless a load has succeeded, so even this test of saving starts
    // with InitData.
    player.InitData();
    player.PosCarId()[0] = "3";
    player.PosCarId()[2] = "0";
    player.PosCarId()[11] = "30";
    player.SetSpeedIsAllDay(true);
    player.SetIsFirstIn(1);
    // The clock is moved so that the time of the save differs from the time of the load and the
    // two cannot be mixed up.
    game.SetNow(kDefaultNow + 42);
    player.SaveData();

    EXPECT_FALSE(game.memoryStore->HasUncommittedChanges());
    // Every slot is followed by a separator, the last one too, so the text has twelve of them
    // whatever the slots hold. A gift box is stored as "0" and an empty slot as nothing, which
    // keeps each record at its position.
    EXPECT_EQ(store.GetString("PosCarId"), "3||0|||||||||30|");
    EXPECT_EQ(store.GetString("LastOutTime"), std::to_string(kDefaultNow + 42)) << "the time of the save";
    EXPECT_EQ(player.LastOutTime(), "0") << "the field is not the save time";
    EXPECT_EQ(store.GetInt("SpeedIsAllDay"), 1);
    EXPECT_EQ(store.GetInt("IsFirstIn"), 1);
    EXPECT_EQ(store.GetString("UserId"), std::to_string(kDefaultNow));
    EXPECT_EQ(store.GetInt("PhyNum"), 30);
    int written = 0;
    for (const auto& key : game::DBMgr::storedKeys) written += store.HasKey(key.name) ? 1 : 0;
    EXPECT_EQ(written, 19) << "every key but the cloud id, the save counter too";
    EXPECT_EQ(store.GetInt("SaveCount"), 1) << "one save behind this progress";

    // Saved and loaded any number of times, the board keeps twelve slots.
    for (int i = 0; i < 3; ++i) {
        player.InitData();
        player.SaveData();
    }
    player.InitData();
    EXPECT_EQ(player.PosCarId()[0], "3");
    EXPECT_EQ(player.PosCarId()[2], "0");
    EXPECT_EQ(player.PosCarId()[11], "30");
    EXPECT_EQ(store.GetString("PosCarId"), "3||0|||||||||30|");

    // Assigning {} empties all twelve slots, which is stored as twelve separators and nothing
    // else.
    player.PosCarId() = {};
    player.SaveData();
    EXPECT_EQ(store.GetString("PosCarId"), "||||||||||||");
    player.InitData();
    EXPECT_EQ(player.PosCarId(), PlayerDate::SlotList{});
}

TEST_F(PlayerDateTest, ABrokenSlotTextReadsAsTwelveValidSlots)
{
    struct Case {
        const char* text;
        PlayerDate::SlotList expected;
    };
    // Missing slots are filled with empty ones and a thirteenth is dropped. In the third text
    // "abc" is no number, 31 is above the top level, "07" has a leading zero and -1 is negative,
    // so each reads as empty, while the 5 and the gift box's "0" keep their places. A text without
    // its last separator still gives its last slot, but is logged like the others.
    const Case cases[] = {
        {"1|2|3|", {"1", "2", "3"}},
        {"1|2|3|4|5|6|7|8|9|10|11|12|13|", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
        {"5|abc|31|0|07|-1|||||||", {"5", "", "", "0"}},
        {"4|", {"4"}},
        {"1|2", {"1", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        engine::log::Capture log;
        store.SetString("PosCarId", c.text);
        player.InitData();
        EXPECT_EQ(player.PosCarId(), c.expected);
        EXPECT_TRUE(log.Contains("\"PosCarId\"")) << "logged";
    }
}

TEST_F(PlayerDateTest, ATimeThatIsNotAWholeNumberStopsTheLoad)
{
    store.SetString("LastOutTime", "12:30");
    store.SetFloat("Gold", 50.0f);
    // InitData reads Gold before LastOutTime, so the exception leaves a half-loaded player: the 50
    // is already there. Moving the time ahead of the gold would change what the next line sees.
    EXPECT_THROW(player.InitData(), std::runtime_error);
    EXPECT_EQ(player.Gold(), 50) << "what was loaded before stays";
}

TEST_F(PlayerDateTest, NothingIsSavedBeforeTheStoreIsUp)
{
    // Undoes what the fixture's constructor set. InitData may still run and make up a new id, but
    // neither SaveData nor a pause may write it to the store.
    game::DBMgr::Ins().isInit = false;
    player.InitData();
    player.SaveData();
    game.world.App().SetPaused(true);
    EXPECT_FALSE(store.HasKey("UserId"));
    EXPECT_EQ(game.memoryStore->CommitCount(), 0);
}

TEST_F(PlayerDateTest, PausingAndQuittingSave)
{
    player.InitData();
    player.SetRoadId(7);
    game.world.App().SetPaused(true);
    // Pausing saves without any call from the test, and the commit count shows that the values
    // were committed and not merely set.
    EXPECT_EQ(game.memoryStore->CommitCount(), 1);
    EXPECT_EQ(store.GetInt("RoadId"), 7);
    game.world.App().SetPaused(false);
    EXPECT_EQ(game.memoryStore->CommitCount(), 1) << "coming back saves nothing";

    player.SetRoadId(8);
    game.world.App().NotifyQuit();
    EXPECT_EQ(game.memoryStore->CommitCount(), 2);
    EXPECT_EQ(store.GetInt("RoadId"), 8);
}

TEST_F(PlayerDateTest, AFailedLoadNeverSavesOverTheStoredProgress)
{
    SavedAgo(100);
    // Replaces the valid time from SavedAgo, so the load throws. The other values differ from a
    // new player's, so a save made in spite of the failure would show as a change.
    store.SetString("LastOutTime", "12:30");
    store.SetInt("IsFirstIn", 1);
    store.SetInt("PhyNum", 17);
    store.SetFloat("OffLineGetGold", 900.0f);
    // Committed before the count is taken, so any later commit or pending change must come from
    // PlayerDate.
    store.Commit();
    const int commits = game.memoryStore->CommitCount();
    engine::log::Capture log;
    EXPECT_THROW(player.InitData(), std::runtime_error);
    EXPECT_FALSE(player.IsLoaded());
    // Three ways to save are tried: a direct call, a pause and a quit. None may write, and
    // together they may log the refusal only once.
    player.SaveData();
    game.world.App().SetPaused(true);
    game.world.App().NotifyQuit();
    EXPECT_EQ(game.memoryStore->CommitCount(), commits);
    EXPECT_FALSE(store.HasUncommittedChanges());
    EXPECT_EQ(store.GetString("LastOutTime"), "12:30");
    EXPECT_EQ(store.GetInt("IsFirstIn"), 1);
    EXPECT_EQ(store.GetInt("PhyNum"), 17);
    EXPECT_EQ(store.GetFloat("OffLineGetGold"), 900.0f);
    const auto said = std::count_if(log.Lines().begin(), log.Lines().end(), [](const std::string& line) {
        return line.find("nothing is saved, the save is left as it was") != std::string::npos;
    });
    EXPECT_EQ(said, 1) << "said once, not at every pause";
}

// Each stored value outside what a player can have is logged with its key
// and value and read as a new player's; the last in-range value is kept.
TEST(PlayerDateRanges, StoredValuesOutsideTheirRangesReadAsANewPlayersAndAreLogged)
{
    struct Case {
        const char* key;
        // Puts the value under test into the store; check reads the same value back from the
        // player after the load.
        std::function<void(engine::KeyValueStore&)> store;
        const char* logged;  // empty: in range, no line
        std::function<void(const PlayerDate&)> check;
    };
    // These helpers return lambdas that copy the key pointer and the value. Keys must be string
    // literals or otherwise outlive the table, because only the pointer is kept.
    const auto i = [](const char* key, std::int32_t v) { return [=](engine::KeyValueStore& s) { s.SetInt(key, v); }; };
    const auto f = [](const char* key, float v) { return [=](engine::KeyValueStore& s) { s.SetFloat(key, v); }; };
    const auto t = [](const char* key, std::string v) { return [=](engine::KeyValueStore& s) { s.SetString(key, v); }; };
    const auto roadId = [](int v) { return [=](const PlayerDate& p) { EXPECT_EQ(p.RoadId(), v); }; };
    const auto shop = [](int v) { return [=](const PlayerDate& p) { EXPECT_EQ(p.RanBuyCarId(), v); }; };
    const auto triple = [](float v) { return [=](const PlayerDate& p) { EXPECT_EQ(p.SpeedThreeSecods(), v); }; };
    // Most keys have a case just past a limit or well outside it, and some also have the last
    // accepted value, such as 1'000'000 for RoadId, 30 for RanBuyCarId and one day, 86 400 s, for
    // the triple boost. The largest Gold is a float equal to 2^96, one more than the largest
    // Decimal; it is accepted and read as that Decimal, so a balance at the top survives a save
    // and a load.
    const std::vector<Case> cases = {
        {"RoadId", i("RoadId", 2147483647), "2147483647", roadId(1)},
        {"RoadId", i("RoadId", -3), "-3", roadId(1)},
        {"RoadId", i("RoadId", 1'000'000), "", roadId(1'000'000)},
        {"RanBuyCarId", i("RanBuyCarId", 31), "31", shop(1)},
        {"RanBuyCarId", i("RanBuyCarId", -5), "-5", shop(1)},
        {"RanBuyCarId", i("RanBuyCarId", 30), "", shop(30)},
        {"UnlockCarLevel", i("UnlockCarLevel", 99), "99", [](const PlayerDate& p) { EXPECT_EQ(p.UnlockCarLevel(), 1); }},
        {"CarAllLevel", i("CarAllLevel", 100'000), "100000", [](const PlayerDate& p) { EXPECT_EQ(p.CarAllLevel(), 1); }},
        {"CarPosUnlockLevel", i("CarPosUnlockLevel", 9), "9",
         [](const PlayerDate& p) { EXPECT_EQ(p.CarPosUnlockLevel(), 1); }},
        {"PhyNum", i("PhyNum", -4), "-4", [](const PlayerDate& p) { EXPECT_EQ(p.PhyNum(), 30); }},
        {"SpeedIsAllDay", i("SpeedIsAllDay", 2), "2", [](const PlayerDate& p) { EXPECT_FALSE(p.SpeedIsAllDay()); }},
        {"SpeedThreeSecods", f("SpeedThreeSecods", 3e38f), "3e+38", triple(0)},
        {"SpeedThreeSecods", f("SpeedThreeSecods", std::numeric_limits<float>::quiet_NaN()), "nan", triple(0)},
        {"SpeedThreeSecods", f("SpeedThreeSecods", 86400.0f), "", triple(86400.0f)},
        {"SpeedDoubleSeconds", f("SpeedDoubleSeconds", -1.0f), "-1",
         [](const PlayerDate& p) { EXPECT_EQ(p.SpeedDoubleSeconds(), 0.0f); }},
        {"Gold", f("Gold", -5.0f), "-5", [](const PlayerDate& p) { EXPECT_EQ(p.Gold(), 0); }},
        {"Gold", f("Gold", std::numeric_limits<float>::infinity()), "inf", [](const PlayerDate& p) { EXPECT_EQ(p.Gold(), 0); }},
        {"Gold", f("Gold", 7.9228163e28f), "", [](const PlayerDate& p) { EXPECT_EQ(p.Gold(), Decimal::MaxValue()); }},
        {"Diamond", f("Diamond", -1.0f), "-1", [](const PlayerDate& p) { EXPECT_EQ(p.Diamond(), 0); }},
        {"CarModelId", t("CarModelId", "31"), "\"31\"", [](const PlayerDate& p) { EXPECT_EQ(p.CarModelId(), "1"); }},
        {"CarModelId", t("CarModelId", "-2"), "\"-2\"", [](const PlayerDate& p) { EXPECT_EQ(p.CarModelId(), "1"); }},
        {"UserId", t("UserId", std::string(65, '7')), "77777", [](const PlayerDate& p) {
             EXPECT_EQ(p.UserId(), std::to_string(kDefaultNow)) << "a new id";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + (c.logged[0] ? c.logged : "in range"));
        // A new world for each case, so that no value stored by an earlier one is still there.
        GameWorld fresh;
        game::DBMgr::Ins().isInit = true;
        // Saved at this very moment, so there is no time away and neither a refill nor a countdown
        // can alter the value being checked.
        fresh.store->SetString("LastOutTime", std::to_string(kDefaultNow));
        c.store(*fresh.store);
        engine::log::Capture log;
        fresh.player.InitData();
        c.check(fresh.player);
        const std::string line = std::string("the stored \"") + c.key + "\"";
        // An empty `logged` means the value is in range, and then no line may name the key at all.
        if (c.logged[0]) {
            EXPECT_TRUE(log.Contains(line)) << "the line names the key";
            EXPECT_TRUE(log.Contains(c.logged)) << "and the value";
        } else {
            EXPECT_FALSE(log.Contains(line));
        }
    }
}

TEST_F(PlayerDateTest, AStoredTimeOutsideTheCalendarReadsAsANewPlayers)
{
    // A time stamp from an overflowed clock: a new player's "0", logged,
    // rather than 64-bit arithmetic on it.
    store.SetString("LastOutTime", "-920538997637");
    // With the time read as 0 the absence is long enough to refill the 3 points to the full 30.
    store.SetInt("PhyNum", 3);
    engine::log::Capture log;
    player.InitData();
    EXPECT_EQ(player.LastOutTime(), "0");
    EXPECT_EQ(player.PhyNum(), 30);
    EXPECT_TRUE(log.Contains("\"LastOutTime\" \"-920538997637\""));
}

TEST_F(PlayerDateTest, WinningAtTheHighestStageCannotOverflow)
{
    player.InitData();
    // RoadId is clamped to 1'000'000. If the largest int were kept, adding 1 to it as the next
    // call does would overflow a signed integer, which is undefined.
    player.SetRoadId(std::numeric_limits<int>::max());
    EXPECT_EQ(player.RoadId(), 1'000'000);
    player.SetRoadId(player.RoadId() + 1);
    EXPECT_EQ(player.RoadId(), 1'000'000);
    player.SaveData();
    // The loading side accepts up to the same 1'000'000. If the setter allowed more, the next load
    // would put the player back to stage 1.
    EXPECT_EQ(store.GetInt("RoadId"), 1'000'000) << "a save the next start accepts";
}
