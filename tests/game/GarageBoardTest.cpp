// The garage board: the first opening, the slot layout, buying, the shop's
// offer, gift boxes and income.

#include "game/GarageWorld.h"

#include "game/data/FuncExtend.h"
#include "game/data/PlayerDate.h"
#include "game/garage/CarItem.h"
#include "game/garage/GiftItem.h"
#include "game/garage/MainUI.h"
#include "game/ui/UIMgr.h"

#include "engine/core/Log.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using engine::Decimal;
using game::MainUI;
using garage_test::GarageWorld;
using garage_test::GarageWorldDef;
using Board = std::vector<std::pair<int, int>>;

namespace {

// The text is read only after the label node was found and is active, so a slot without a label
// and one with a hidden label both give "".
std::string Label(GarageWorld& g, int s)
{
    engine::Node* label = MainUI::PosLabel(g.Slot(s));
    if (!label || !label->ActiveSelf()) return "";
    return MainUI::PosLabelText(g.Slot(s))->GetText();
}

// Expected amounts go through the same formatter as the screen's texts, so these checks test which
// amount is shown, not how it is shortened.
std::string Money(Decimal d) { return game::FuncExtend::GetFormatCoin(d, 0); }

// Every value the draw gives in `draws` tries.
template <typename F>
std::set<int> Draws(F draw, int draws = 300)
{
    // Comparing this set for equality checks two things: no value falls outside the range, and
    // each expected value turns up. The second needs many more draws than there are values; 300 is
    // ample for the dozen values of the widest range here.
    std::set<int> seen;
    for (int i = 0; i < draws; ++i) seen.insert(draw());
    return seen;
}

// Both ends belong to the set: Span(2, 6) is {2, 3, 4, 5, 6}.
std::set<int> Span(int from, int to)
{
    std::set<int> out;
    for (int i = from; i <= to; ++i) out.insert(i);
    return out;
}

} // namespace

TEST(GarageBoard, AFirstLaunchShowsTwoLevelOneCarsOnTheFirstSlots)
{
    GarageWorld g;
    MainUI& m = g.Open();

    EXPECT_EQ(g.Board(), (Board{{1, 1}, {2, 1}}));
    // The records are indexed from 0 while slots count from 1, so records[0] belongs to slot 1. A
    // record is "" for an empty slot, "0" for a gift box, or the car's level as text.
    const auto& records = g.player.PosCarId();
    EXPECT_EQ(records[0], "1");
    EXPECT_EQ(records[1], "1");
    for (std::size_t i = 2; i < records.size(); ++i) EXPECT_EQ(records[i], "") << "slot " << i + 1;
    // In the scores checked here a car of level n adds 2n - 1, so two level 1 cars give 1 + 1 = 2.
    EXPECT_EQ(g.player.CarAllLevelOld(), 2);
    EXPECT_EQ(Label(g, 1), "1");
    EXPECT_EQ(Label(g, 3), "");
    // Five open slots; the others are hidden.
    for (int s = 1; s <= 12; ++s) EXPECT_EQ(g.Slot(s).ActiveSelf(), s <= 5) << "slot " << s;
    // One tick pays a car's coins five times over, and two level 1 cars stand on the board.
    EXPECT_EQ(m.perGoldText->GetText(), Money(GarageWorld::Coins(1) * 5 * 2) + "/5s");
    EXPECT_EQ(m.buyCarText->GetText(), Money(GarageWorld::Price(1)));
    EXPECT_EQ(g.player.CarModelId(), "1");
}

TEST(GarageBoard, AStoredBoardBringsBackItsCarsButNotItsGiftBoxes)
{
    GarageWorld g({.posCarId = {"3", "0", "", "7", "12"}});
    g.Open();

    EXPECT_EQ(g.Board(), (Board{{1, 3}, {4, 7}, {5, 12}}));
    EXPECT_EQ(g.Gift(2), nullptr);
    // The record follows the slot that came back empty.
    EXPECT_EQ(g.player.PosCarId()[1], "");
    // Levels 3, 7 and 12 give 5, 13 and 23, together 41; the gift box that did not come back adds
    // nothing.
    EXPECT_EQ(g.player.CarAllLevelOld(), 5 + 13 + 23);
    // A score of 41 reaches garage stage 3: seven slots, opened while the
    // cars came back.
    EXPECT_TRUE(g.Slot(7).ActiveSelf());
    EXPECT_FALSE(g.Slot(8).ActiveSelf());
}

TEST(GarageBoard, SlotsAreLaidOutInCentredRowsOfUpToFour)
{
    GarageWorld g;
    MainUI& m = g.Open();
    const engine::Vec2 size = engine::EnsureRectTransform(*m.CarPosPanel()).Size();
    const float w = size.x, h = size.y;
    // The four columns are 0.24 of the panel's width apart and symmetric about its centre, so a
    // full row is centred without an offset.
    const float xs[4] = {-0.36f * w, -0.12f * w, 0.12f * w, 0.36f * w};

    // Positions are relative to the panel's centre. Two rows sit at -0.20833 and 0.20833 of the
    // height, three at -0.3125, 0 and 0.3125. A last row of two is centred by itself at -0.2 and
    // 0.2 of the width.
    struct Case {
        std::vector<int> nums;
        // slot -> (x, y) for the listed slots
        std::vector<std::pair<int, engine::Vec2>> expected;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, {{1, {xs[0], 0}}, {2, {xs[1], 0}}, {3, {xs[2], 0}}, {4, {xs[3], 0}}}},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {{1, {xs[0], -0.3125f * h}}, {4, {xs[3], -0.3125f * h}}, {6, {xs[1], 0}}, {8, {xs[3], 0}},
          {9, {xs[0], 0.3125f * h}}, {12, {xs[3], 0.3125f * h}}}},
        {{1, 2, 3, 4, 5, 6},
         {{1, {xs[0], -0.20833f * h}}, {3, {xs[2], -0.20833f * h}}, {5, {-0.2f * w, 0.20833f * h}}, {6, {0.2f * w, 0.20833f * h}}}},
        // Numbers outside 1 .. 12 count for the change test but are not placed.
        {{1, 13}, {{1, {0, 0}}}},
    };
    // The cases share one board and their order matters: a call with as many numbers as the last
    // one changes nothing. The garage opens with 5 slots and the cases pass 4, 12, 6 and 2
    // numbers, so each differs from the one before it.
    for (const Case& c : cases) {
        m.ResetCarPosByNum(c.nums);
        for (const auto& [s, p] : c.expected) {
            const engine::Vec3 at = g.Slot(s).LocalPosition();
            // The tolerance covers float arithmetic and the rounded 0.20833.
            EXPECT_NEAR(at.x, p.x, 0.01f) << c.nums.size() << " slots, slot " << s;
            EXPECT_NEAR(at.y, p.y, 0.01f) << c.nums.size() << " slots, slot " << s;
            EXPECT_EQ(at.z, 0.0f);
        }
    }
    // The same number of slots again: the layout is kept as it is.
    m.ResetCarPosByNum({5, 9});
    EXPECT_NEAR(g.Slot(1).LocalPosition().x, 0.0f, 0.01f);
    // The count is still the 2 from {1, 13}: the number 13 was counted although no slot was placed
    // for it.
    EXPECT_EQ(m.nowUnlockCarPosNum, 2);
}

TEST(GarageBoard, ARisingScoreOpensSlotsWhileTheGarageIsOpen)
{
    GarageWorld g;
    MainUI& m = g.Open();
    // Slot 6 has to start hidden, or finding it open later would prove nothing.
    ASSERT_FALSE(g.Slot(6).ActiveSelf());
    // 2 + 13: past the 12 that garage stage 2 needs, which opens slot 6.
    ASSERT_NE(m.AddCar(g.Slot(3), 7), nullptr);
    EXPECT_EQ(g.player.CarAllLevelOld(), 15);
    EXPECT_TRUE(g.Slot(6).ActiveSelf());
    EXPECT_EQ(m.carPosList, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(m.nowUnlockCarPosNum, 6);
    const float w = engine::EnsureRectTransform(*m.CarPosPanel()).Size().x;
    // Six slots make a row of four and a row of two, so slot 6 is the right one of the second row.
    // This shows that the layout was redone, not just the slot switched on.
    EXPECT_NEAR(g.Slot(6).LocalPosition().x, 0.2f * w, 0.01f);
}

TEST(GarageBoard, BuyingTakesThePriceOnlyWhenThereIsGoldAndASlot)
{
    // The gold is given relative to the price of a level 1 car, so the cases hold whatever that
    // price is.
    struct Case {
        const char* name;
        int extraGold;
        bool fullBoard;
        const char* tip;
    };
    const Case cases[] = {
        {"exactly the price", 0, false, ""},
        {"one short", -1, false, "Lack of Gold Coins"},
        {"no free slot", 1000, true, "No free parking space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GarageWorld g;
        MainUI& m = g.Open();
        // Together with the two starting cars this fills the five open slots. Five level 1 cars
        // score only 5, below the 12 that would open a sixth slot.
        if (c.fullBoard)
            for (int s = 3; s <= 5; ++s) m.AddCar(g.Slot(s), 1);
        const Board before = g.Board();
        const Decimal gold = GarageWorld::Price(1) + c.extraGold;
        g.player.SetGold(gold);

        g.Click("buyCarBtn");

        EXPECT_EQ(g.Tip(), c.tip);
        // An empty tip marks the purchase that goes through. In the other cases gold, board and
        // sound must all be untouched.
        if (*c.tip) {
            EXPECT_EQ(g.player.Gold(), gold);
            EXPECT_EQ(g.Board(), before);
            EXPECT_EQ(g.Plays("BuyCar"), 0);
        } else {
            EXPECT_EQ(g.player.Gold(), Decimal(0));
            EXPECT_EQ(m.coinNumText->GetText(), "0");
            EXPECT_EQ(g.Board(), (Board{{1, 1}, {2, 1}, {3, 1}}));
            EXPECT_EQ(g.player.PosCarId()[2], "1");
            EXPECT_EQ(g.Plays("BuyCar"), 1);
            // Three cars now: the shop offers the weakest, level 1.
            EXPECT_EQ(g.player.RanBuyCarId(), 1);
        }
    }
}

TEST(GarageBoard, TheShopOffersALevelByProgress)
{
    // Drawn from a up to (not including) max(1, u - a).
    const std::pair<int, std::set<int>> cases[] = {
        {1, {1}}, {3, {1}}, {4, {1, 2}}, {9, Span(2, 6)}, {10, {4, 5}}, {19, Span(4, 14)}, {20, {9, 10}}, {30, Span(9, 20)},
    };
    // The pairs 9 and 10, 19 and 20 sit on either side of a change of a. For 9, a is 2 and the
    // range ends before 7, giving 2 .. 6; for 10, a is 4 and it ends before 6, giving 4 and 5. For
    // 1 the range is empty and a itself, 1, is the answer.
    for (const auto& [u, expected] : cases) {
        GarageWorld g({.unlockCarLevel = u});
        MainUI& m = g.Open();
        EXPECT_EQ(Draws([&] { return m.GetPosPanelCarIdEx(7); }), expected) << "best level " << u;
    }
}

TEST(GarageBoard, TheShopFollowsTheWeakestCarOnceThreeStand)
{
    {
        // Lowest 3 among three cars: level 3, whatever the best level is.
        GarageWorld g({.unlockCarLevel = 25, .posCarId = {"8", "3", "5"}});
        MainUI& m = g.Open();
        // With a best level of 25 a draw by progress would scatter, so twenty draws that all give
        // 3 are enough to show the weakest car decides.
        EXPECT_EQ(Draws([&] { return m.GetPosPanelLoweastLevelCarId(); }, 20), (std::set<int>{3}));
    }
    {
        // Two cars: by progress.
        GarageWorld g({.unlockCarLevel = 10, .posCarId = {"1", "1"}});
        MainUI& m = g.Open();
        EXPECT_EQ(Draws([&] { return m.GetPosPanelLoweastLevelCarId(); }), (std::set<int>{4, 5}));
    }
    {
        // Every car at the top level: by progress as well.
        GarageWorld g({.unlockCarLevel = 30, .posCarId = {"30", "30", "30"}});
        MainUI& m = g.Open();
        // The range is the one that the best level 30 gives in the test above.
        EXPECT_EQ(Draws([&] { return m.GetPosPanelLoweastLevelCarId(); }), Span(9, 20));
    }
}

TEST(GarageBoard, AGiftBoxHoldsALevelByTheBoardAndProgress)
{
    // The last four cases use the same three cars, so their different results come from the best
    // level u alone.
    struct Case {
        std::vector<std::string> board;
        int u;
        std::set<int> expected;
    };
    const Case cases[] = {
        {{"1", "1"}, 4, {1, 2}},          // fewer than three cars: by progress
        {{"2", "5", "7"}, 4, {2}},        // the weakest car
        {{"2", "5", "7"}, 7, {4, 5}},     // u - 3 .. u - 2
        {{"2", "5", "7"}, 12, {5, 6, 7}}, // u - 7 .. u - 5
        {{"2", "5", "7"}, 25, Span(10, 15)},
    };
    for (const Case& c : cases) {
        GarageWorld g({.unlockCarLevel = c.u, .posCarId = c.board});
        MainUI& m = g.Open();
        EXPECT_EQ(Draws([&] { return m.GetPosPanelRandomLevelCarId(); }), c.expected) << "best level " << c.u;
    }
}

TEST(GarageBoard, GiftBoxesComeAfterFifteenSecondsThenEveryFortyFiveToFiftyNine)
{
    GarageWorld g({.seed = 42});
    MainUI& m = g.Open();

    g.Seconds(14.9f);
    for (int s = 1; s <= 5; ++s) EXPECT_EQ(g.Gift(s), nullptr);
    g.Seconds(0.2f);
    // Slots 1 and 2 hold the starting cars, which makes slot 3 the first free one.
    game::GiftItem* first = g.Gift(3);
    ASSERT_NE(first, nullptr) << "no gift on the first free slot after 15 s";
    EXPECT_EQ(first->id, 1);
    EXPECT_EQ(g.player.PosCarId()[2], "0");
    const float next = m.createCarTimer;
    EXPECT_GE(next, 45.0f);
    EXPECT_LE(next, 59.0f);
    // The wait is drawn in whole seconds.
    EXPECT_EQ(next, static_cast<float>(static_cast<int>(next)));

    // About 0.1 s of the new wait has already run, so this stops roughly 0.2 s before its end and
    // the next step goes about 0.2 s past it.
    g.Seconds(next - 0.3f);
    EXPECT_EQ(g.Gift(4), nullptr);
    g.Seconds(0.4f);
    EXPECT_NE(g.Gift(4), nullptr);
}

TEST(GarageBoard, TheGiftTimerDrawsFromTheWorldsSeed)
{
    // By 15.1 s the first gift has come and the timer holds the drawn wait for the second. The
    // first wait is a fixed 15 s and would tell nothing about the seed.
    const auto secondWait = [](std::uint64_t seed) {
        GarageWorld g({.seed = seed});
        MainUI& m = g.Open();
        g.Seconds(15.1f);
        return m.createCarTimer;
    };
    EXPECT_EQ(secondWait(42), secondWait(42));
    std::set<float> waits;
    // Different seeds may draw the same wait, as there are only fifteen whole seconds from 45 to
    // 59; the check therefore asks for no more than two distinct values among twelve.
    for (std::uint64_t seed = 1; seed <= 12; ++seed) waits.insert(secondWait(seed));
    EXPECT_GT(waits.size(), 1u) << "the wait is drawn, not fixed";
}

TEST(GarageBoard, AGiftWithNoFreeSlotIsSkippedAndTheTimerStartsAgain)
{
    GarageWorld g;
    MainUI& m = g.Open();
    for (int s = 3; s <= 5; ++s) m.AddCar(g.Slot(s), 1);
    // The capture starts after the cars were added, so it sees what the timer's attempt logs and
    // nothing from the setup.
    engine::log::Capture log;
    g.Seconds(15.1f);
    for (int s = 1; s <= 5; ++s) EXPECT_EQ(g.Gift(s), nullptr);
    // The count starts over even though no gift was placed; otherwise the attempt would be
    // repeated at once instead of after a new wait.
    EXPECT_LT(m.createCarCount, 1.0f);
    EXPECT_GE(m.createCarTimer, 45.0f);
    EXPECT_FALSE(log.Contains("AddGift")) << "skipped silently";
}

TEST(GarageBoard, TheGiftTimerOnlyRunsWhileTheGarageIsOpen)
{
    GarageWorld g;
    MainUI& m = g.Open();
    g.Seconds(10);
    const float count = m.createCarCount;
    const Decimal gold = g.player.Gold();
    m.Close();
    // Thirty seconds would be enough for the pending gift and for six ticks of income, if either
    // still ran.
    g.Seconds(30);
    EXPECT_EQ(m.createCarCount, count);
    EXPECT_EQ(g.player.Gold(), gold) << "no income while the garage is closed";
    // The count goes on from where it stopped: about five seconds to go.
    g.uiMgr.OpenUI(game::UIType::MainUI);
    // 10 + 4.7 is 14.7 s of open time, just short of 15; the next 0.6 s carries it to 15.3.
    g.Seconds(4.7f);
    EXPECT_EQ(g.Gift(3), nullptr);
    g.Seconds(0.6f);
    EXPECT_NE(g.Gift(3), nullptr);
}

TEST(GarageBoard, IncomePaysEveryCarItsCoinsTimesFiveTimesTheBoost)
{
    GarageWorld g({.posCarId = {"1", "2", "3"}});
    MainUI& m = g.Open();
    const Decimal c[3] = {GarageWorld::Coins(1) * 5, GarageWorld::Coins(2) * 5, GarageWorld::Coins(3) * 5};
    const Decimal tick = c[0] + c[1] + c[2];
    EXPECT_EQ(m.perGoldText->GetText(), Money(tick) + "/5s");

    // Calling the tick directly pays exactly once, without waiting for the five-second timer.
    m.CarIncome();
    EXPECT_EQ(g.player.Gold(), tick);
    for (int s = 1; s <= 3; ++s) EXPECT_EQ(g.Car(s)->waveText->GetText(), "+" + Money(c[s - 1])) << "slot " << s;
    EXPECT_EQ(m.coinNumText->GetText(), Money(tick));
    EXPECT_TRUE(m.videoTextFontSizeTimerFlag);
    // One sound belongs to the whole tick, not one to each of the three paying cars.
    EXPECT_EQ(g.Plays("GetAward"), 1);

    // A triple boost triples the gold; the tips show the plain amount with the factor.
    g.player.SetSpeedThreeSecods(100);
    m.ResetPerGoldText();
    EXPECT_EQ(m.perGoldText->GetText(), Money(tick * 3) + "/5s");
    m.CarIncome();
    // One plain tick and one tripled tick: 1 + 3 = 4 times the plain amount.
    EXPECT_EQ(g.player.Gold(), tick * 4);
    for (int s = 1; s <= 3; ++s) EXPECT_EQ(g.Car(s)->waveText->GetText(), "+" + Money(c[s - 1]) + "x3") << "slot " << s;
    EXPECT_EQ(g.Plays("GetAward"), 2);
}

TEST(GarageBoard, AnEmptyBoardEarnsNothingAndStaysQuiet)
{
    GarageWorld g;
    MainUI& m = g.Open();
    // Dropping a car on this button removes it, which is how the board is emptied of its two
    // starting cars.
    for (int s = 1; s <= 2; ++s) g.Drag(g.Car(s)->GetNode(), *game::UIBase::FindTf(m.GetNode(), "gcBtn"));
    g.Step();
    ASSERT_TRUE(g.Board().empty());
    m.CarIncome();
    EXPECT_EQ(g.player.Gold(), Decimal(0));
    EXPECT_EQ(g.Plays("GetAward"), 0);
    EXPECT_FALSE(m.videoTextFontSizeTimerFlag);
    EXPECT_EQ(m.perGoldText->GetText(), "0/5s");
}

TEST(GarageBoard, ThePlayerDataPaysTheBoardEveryFiveSeconds)
{
    GarageWorld g;
    g.Open();
    // Here the player data's own timer makes the payments: none by 4.9 s, the first by 5.1 s, the
    // second by 10.1 s. Two ticks of two cars make the factor 4 at the end.
    g.Seconds(4.9f);
    EXPECT_EQ(g.player.Gold(), Decimal(0));
    g.Seconds(0.2f);
    EXPECT_EQ(g.player.Gold(), GarageWorld::Coins(1) * 5 * 2);
    g.Seconds(5);
    EXPECT_EQ(g.player.Gold(), GarageWorld::Coins(1) * 5 * 4);
}
