// The garage screen around its board: header texts, the boost timer, the
// gold counter's pulse, the flying coins, the buttons, the back key, closing,
// and what the automation sees.

#include "game/GarageWorld.h"

#include "support/GameFixture.h"

#include "game/app/GameMgr.h"
#include "game/data/FuncExtend.h"
#include "game/data/PlayerDate.h"
#include "game/garage/CarItem.h"
#include "game/garage/FlyCombineImg.h"
#include "game/garage/FlyGold.h"
#include "game/garage/MainUI.h"
#include "game/ui/UIMgr.h"

#include "engine/automation/StateSections.h"
#include "engine/core/Log.h"
#include "engine/gui/Text.h"
#include "engine/gui/UiImage.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

using engine::Decimal;
using game::MainUI;
using game::UIType;
using game_test::CountingScreen;
using garage_test::GarageWorld;
using garage_test::GarageWorldDef;

namespace {

// A stand-in for a screen the garage opens, made the way the screen manager
// makes one and closed.
CountingScreen& StandIn(GarageWorld& g, UIType type, game::UILayer layer)
{
    // The node is registered under its type before the garage needs it, so opening that type shows
    // this screen and its counter can be read. It starts inactive, like a closed screen. The node
    // owns the component, so the returned reference is good only while the node lives.
    engine::Node* node = g.uiMgr.uiRoot->CreateChild(std::string(game::UITypeName(type)));
    auto& screen = node->AddComponent<CountingScreen>(type, layer);
    screen._init();
    node->SetActive(false);
    g.uiMgr.uiDic[type] = node;
    return screen;
}

// Coins that have arrived are hidden but stay in the list, so the list's size tells how many were
// made and this count how many are in flight.
int ActiveCoins(const MainUI& m)
{
    return static_cast<int>(std::count_if(m.flyGoldList.begin(), m.flyGoldList.end(),
                                          [](const game::FlyGold* c) { return c->GetNode().ActiveSelf(); }));
}

} // namespace

TEST(GarageHeader, ShowingTheGarageRefreshesTheHeader)
{
    GarageWorld g;
    // The values are set before the garage opens, so the texts below can only be right if opening
    // reads them. With no decimals 1500 rounds to "2k", and 2,500,000 further down to "3m".
    g.player.SetGold(1500);
    g.player.SetDiamond(999);
    g.player.SetRoadId(7);
    g.player.SetPhyNum(12);
    g.player.SetRanBuyCarId(9);
    MainUI& m = g.Open();

    EXPECT_EQ(m.coinNumText->GetText(), "2k");
    EXPECT_EQ(m.diamondNumText->GetText(), "999");
    EXPECT_EQ(m.custText->GetText(), "Stage 7");
    EXPECT_EQ(m.phyText->GetText(), "12/30");
    // The first refill period has just begun.
    EXPECT_TRUE(m.phyTimeText->GetText() == "05:00" || m.phyTimeText->GetText() == "04:59") << m.phyTimeText->GetText();
    EXPECT_EQ(m.buyCarText->GetText(), game::FuncExtend::GetFormatCoin(GarageWorld::Price(9), 0));
    EXPECT_EQ(m.buyCarImg->GetSprite(), MainUI::GetCarImgSprite(9));
    EXPECT_EQ(m.growText->GetText(), "x100%");
    // An assert, because the next line reads through the pointer.
    ASSERT_NE(m.carModelImg, nullptr);
    EXPECT_TRUE(m.carModelImg->GetNode().ActiveSelf()) << "the start scene's model stand draws the selected car";

    // Shown again after changes made while it was closed.
    m.Close();
    g.player.SetGold(Decimal(2'500'000));
    g.player.SetDiamond(12);
    g.player.SetRoadId(8);
    g.player.SetPhyNum(30);
    g.uiMgr.OpenUI(UIType::MainUI);
    EXPECT_EQ(m.coinNumText->GetText(), "3m");
    EXPECT_EQ(m.diamondNumText->GetText(), "12");
    EXPECT_EQ(m.custText->GetText(), "Stage 8");
    EXPECT_EQ(m.phyText->GetText(), "30/30");
    EXPECT_EQ(m.phyTimeText->GetText(), "") << "no refill time at full energy";
}

TEST(GarageHeader, TheBoostShowsItsFactorAndTimeLeft)
{
    // Triple and double time are added for the clock, and the triple factor wins while any of it
    // is left: 30 and 40 seconds show "x300%" and 01:10. Fractions are cut, so 61.5 gives 01:01
    // and 9.9 gives 00:09. Minutes run past 59 instead of turning into hours, so 6000 seconds read
    // 100:00. All day replaces the clock with words.
    struct Case {
        float doubleSeconds, tripleSeconds;
        bool allDay;
        const char* factor;
        const char* time;
    };
    const Case cases[] = {
        {0, 0, false, "x100%", "00:00"},     {61.5f, 0, false, "x200%", "01:01"}, {3600, 0, false, "x200%", "60:00"},
        {30, 40, false, "x300%", "01:10"},   {0, 0, true, "x300%", "All Day"},    {0, 6000, false, "x300%", "100:00"},
        {9.9f, 0, false, "x200%", "00:09"},
    };
    GarageWorld g;
    MainUI& m = g.Open();
    // One garage serves all cases. Each case sets all three boost values, so nothing carries over
    // from the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        g.player.SetSpeedDoubleSeconds(c.doubleSeconds);
        g.player.SetSpeedThreeSecods(c.tripleSeconds);
        g.player.SetSpeedIsAllDay(c.allDay);
        m.ResetTimeItemText();
        EXPECT_EQ(m.growText->GetText(), c.factor);
        EXPECT_EQ(m.speedText->GetText(), c.time);
    }
    // The frame step keeps the time current.
    g.player.SetSpeedIsAllDay(false);
    g.player.SetSpeedThreeSecods(0);
    // After one second 124.5 are left, shown as 02:04. The half second keeps the result away from
    // a change of digit, so a frame more or less does not matter.
    g.player.SetSpeedDoubleSeconds(125.5f);
    g.Seconds(1);
    EXPECT_EQ(m.speedText->GetText(), "02:04");
}

// The labels say what the running game does: the boost's factor and the
// income per tick follow the rate down as the triple time runs out into
// double time and that into none; the energy counts down to its next point
// and gains it, one per refill period, up to the cap.
TEST(GarageHeader, TheLabelsFollowTheRunningGame)
{
    GarageWorld g;
    // Two points below the cap of 30, so that the energy part below can watch both gains and then
    // the stop.
    g.player.SetPhyNum(28);
    MainUI& m = g.Open();
    m.ResetTimeItemText();
    // Kept as text, to compare with the label once the boost has run out.
    const std::string perTickAtOne = m.perGoldText->GetText();

    // The times are used up one after the other: triple until 2 s, then double until 5 s. At 4.5 s
    // the factor is still x200%; if both ran down together, double time would have ended at 3 s.
    g.player.SetSpeedThreeSecods(2);
    g.player.SetSpeedDoubleSeconds(3);
    m.ResetTimeItemText();
    EXPECT_EQ(m.growText->GetText(), "x300%");
    struct Moment {
        float at;
        const char* factor;
        int rate;
    };
    // Seconds after the boost began; one tick of income pays rate times
    // the board's income.
    const Moment moments[] = {{1, "x300%", 3}, {2.5f, "x200%", 2}, {4.5f, "x200%", 2}, {5.5f, "x100%", 1}};
    float now = 0;
    for (const Moment& mo : moments) {
        // The moments are counted from the start of the boost, but Seconds takes a duration, so
        // the steps are 1, 1.5, 2 and 1 seconds.
        g.Seconds(mo.at - now);
        now = mo.at;
        SCOPED_TRACE(mo.at);
        EXPECT_EQ(m.growText->GetText(), mo.factor);
        // The label and the rate that income uses are checked side by side, so one cannot lag
        // behind the other unnoticed.
        EXPECT_EQ(g.player.GetTimeItemRate(), mo.rate);
    }
    EXPECT_EQ(m.perGoldText->GetText(), perTickAtOne) << "back at the plain income";

    // Energy: the countdown runs and each period gives a point.
    g.player.phyNumTimerCount = 0;
    // The period was just restarted and lasts 300 seconds; after 60.5 of them 239.5 are left,
    // shown as 03:59.
    g.Seconds(60.5f);
    EXPECT_EQ(m.phyTimeText->GetText(), "03:59");
    EXPECT_EQ(m.phyText->GetText(), "28/30");
    // The total is now 300.5 seconds: one point gained, and 299.5 seconds left of the next period.
    g.Seconds(240);
    EXPECT_EQ(g.player.PhyNum(), 29);
    EXPECT_EQ(m.phyText->GetText(), "29/30");
    EXPECT_EQ(m.phyTimeText->GetText(), "04:59");
    g.Seconds(300);
    EXPECT_EQ(g.player.PhyNum(), 30);
    EXPECT_EQ(m.phyText->GetText(), "30/30");
    EXPECT_EQ(m.phyTimeText->GetText(), "") << "nothing to count at the cap";
    // Two more whole periods pass at the cap and add nothing.
    g.Seconds(600);
    EXPECT_EQ(g.player.PhyNum(), 30);

    // The free coins button shows the balance it would pay.
    g.player.SetVideoGetGold(engine::Decimal(1234));
    m.ResetVideoGoldText(false);
    EXPECT_EQ(m.videoGoldText->GetText(), "1k");
    g.player.SetVideoGetGold(engine::Decimal(0));
    m.Close();
    // No explicit refresh this time: opening the garage again must write the new balance by
    // itself.
    g.Open();
    EXPECT_EQ(m.videoGoldText->GetText(), "0");
}

TEST(GarageHeader, TheGoldCounterPulsesForOneSecondAfterIncome)
{
    GarageWorld g;
    MainUI& m = g.Open();
    // 60 is the resting size the pulse has to start from and return to.
    ASSERT_EQ(m.coinNumText->FontSize(), 60);
    m.CarIncome();
    int last = m.coinNumText->FontSize();
    int highest = last;
    int frames = 0;
    // The frame limit ends the loop if the flag is never cleared, so a broken pulse fails the
    // checks below instead of hanging the test.
    while (m.videoTextFontSizeTimerFlag && frames < 120) {
        g.Step();
        ++frames;
        const int size = m.coinNumText->FontSize();
        // The size moves by one point a frame while the pulse runs. The frame that ends it is left
        // out, because there the size is put back to 60 from wherever it stands.
        if (m.videoTextFontSizeTimerFlag) {
            EXPECT_EQ(std::abs(size - last), 1) << "frame " << frames;
        }
        EXPECT_GE(size, 60);
        EXPECT_LE(size, 70);
        highest = std::max(highest, size);
        last = size;
    }
    EXPECT_FALSE(m.videoTextFontSizeTimerFlag);
    // One second is 60 frames; adding up float frame times may shift the end by one. Going from 60
    // to 70 and back takes 20 frames, so the pulse has room for three swings.
    EXPECT_NEAR(frames, 60, 1);
    EXPECT_EQ(highest, 70);
    EXPECT_EQ(m.coinNumText->FontSize(), 60);
    // The count is back at zero, so the next income starts a full second again.
    EXPECT_EQ(m.videoTextFontSizeTimerCount, 0.0f);
}

TEST(GarageHeader, CoinsFlyFromTheFreeCoinsButtonToTheCounterAndAreReused)
{
    GarageWorld g({.seed = 3});
    MainUI& m = g.Open();
    const engine::Vec3 start = m.videoGoldText->GetNode().Position();
    // The coins aim one unit above the counter's own position.
    const engine::Vec3 end = m.coinNumText->GetNode().Position() + engine::Vec3{0, 1, 0};

    m.ShowFlyGold(true);
    const int first = ActiveCoins(m);
    EXPECT_GE(first, 10);
    EXPECT_LE(first, 19);
    // Nothing could be reused in the first burst, so the list holds just the coins now in flight.
    EXPECT_EQ(static_cast<int>(m.flyGoldList.size()), first);
    for (const game::FlyGold* coin : m.flyGoldList) {
        EXPECT_EQ(coin->GetNode().Position(), start);
        // Each coin first heads for a point of its own near the button, at most 0.5 away on either
        // axis, and then for the target they all share.
        EXPECT_LE(std::abs(coin->tarPos1.x - start.x), 0.5f);
        EXPECT_LE(std::abs(coin->tarPos1.y - start.y), 0.5f);
        EXPECT_EQ(coin->tarPos, end);
        EXPECT_EQ(coin->GetNode().Name(), "Gold");
    }
    g.Step(300);
    EXPECT_EQ(ActiveCoins(m), 0) << "every coin arrived and hid";
    // A coin hides once it is close to the target, not exactly on it, hence the generous distance.
    for (const game::FlyGold* coin : m.flyGoldList) EXPECT_LT(engine::Distance(coin->GetNode().Position(), end), 1.3f);

    // More bursts: coins are made only when a burst needs more than there are.
    std::size_t most = m.flyGoldList.size();
    for (int burst = 0; burst < 6; ++burst) {
        m.ShowFlyGold(true);
        const std::size_t k = static_cast<std::size_t>(ActiveCoins(m));
        // The list may grow only to the largest number of coins active at once. With 15 made and
        // 12 active it stays at 15; with 18 active it becomes 18.
        most = std::max(most, k);
        EXPECT_EQ(m.flyGoldList.size(), most);
        // The nodes are counted too, which would reveal a coin that was made but not kept in the
        // list.
        EXPECT_EQ(m.goldPar->ChildCount(), most);
    }
    // Closing the garage stops them mid-flight.
    m.Close();
    EXPECT_EQ(ActiveCoins(m), 0);
    // Hiding a coin is not enough: with a flag still set it would count as flying the next time it
    // is shown.
    for (const game::FlyGold* coin : m.flyGoldList) EXPECT_FALSE(coin->isOpen1 || coin->isOpen);
}

TEST(GarageHeader, EveryButtonOpensItsScreen)
{
    GarageWorld g;
    const std::pair<const char*, UIType> buttons[] = {
        {"carChooseBtn", UIType::CarChooseUI},
        {"videoGetBtn", UIType::GetCoinsUI},
        {"timeBtn", UIType::TimeItemUI},
        {"guideBtn", UIType::GuideUI},
        {"phyBg", UIType::PowerUI},
    };
    std::vector<CountingScreen*> screens;
    for (auto [name, type] : buttons) screens.push_back(&StandIn(g, type, game::UILayer::Bottom));
    g.Open();
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        g.Click(buttons[i].first);
        EXPECT_EQ(screens[i]->shows, 1) << buttons[i].first;
        EXPECT_NE(g.uiMgr.GetUI(buttons[i].second), nullptr) << buttons[i].first;
        // Closed again so that the next button is clicked with the garage alone on show.
        g.uiMgr.CloseUI(buttons[i].second);
    }

    // The race needs the track and its camera: without them the failure is
    // logged and the garage stays.
    engine::NodeHandle roads = std::exchange(g.gameMgr.roads, engine::NodeHandle{});
    {
        // This capture ends with its block. The second one starts empty, so the failure logged
        // here cannot be mistaken for one in the second attempt.
        engine::log::Capture log;
        g.Click("beginBtn");
        // The message is built only if the check fails, and then the log may well be empty, so
        // back() needs the guard. Further down a failure means that a line was found, and no guard
        // is needed.
        EXPECT_TRUE(log.Contains("MainUI::Play(): GameMgr::StartGame()")) << (log.Lines().empty() ? "" : log.Lines().back());
        EXPECT_NE(g.uiMgr.GetUI(UIType::MainUI), nullptr);
    }
    // With the start scene's own, the race opens in place of the garage.
    g.gameMgr.roads = roads;
    engine::log::Capture log;
    g.Click("beginBtn");
    g.Step();
    EXPECT_FALSE(log.Contains("MainUI::Play(): GameMgr::StartGame()")) << log.Lines().back();
    EXPECT_NE(g.uiMgr.GetUI(UIType::GameUI), nullptr);
    // The race replaces the garage, whereas the screens of the buttons above open while it stays.
    EXPECT_EQ(g.uiMgr.GetUI(UIType::MainUI), nullptr);
}

TEST(GarageHeader, TheBackKeyClosesTheCarChooserElseAsksToQuit)
{
    GarageWorld g;
    CountingScreen& chooser = StandIn(g, UIType::CarChooseUI, game::UILayer::Bottom);
    // LevelUI is the screen that asks whether to quit; its counter tells whether the back key got
    // that far.
    CountingScreen& quit = StandIn(g, UIType::LevelUI, game::UILayer::LevelUI);
    g.Open();
    g.uiMgr.OpenUI(UIType::CarChooseUI);

    // With the chooser open the key is used up by closing it, and the garage beneath stays.
    g.PressBack();
    EXPECT_EQ(g.uiMgr.GetUI(UIType::CarChooseUI), nullptr);
    EXPECT_EQ(quit.shows, 0);
    EXPECT_NE(g.uiMgr.GetUI(UIType::MainUI), nullptr);

    g.Step(5);
    EXPECT_EQ(quit.shows, 0) << "only the frame the key went down";
    g.PressBack();
    EXPECT_EQ(quit.shows, 1);
    EXPECT_NE(g.uiMgr.GetUI(UIType::LevelUI), nullptr);
    // Still the one opening from the start of the test: the second press did not bring the chooser
    // back.
    EXPECT_EQ(chooser.shows, 1);
}

TEST(GarageHeader, ClosingLandsAFlyingMergeSoNoCarIsLostDuringARace)
{
    GarageWorld g({.unlockCarLevel = 9, .posCarId = {"4", "4"}});
    MainUI& m = g.Open();
    g.Drag(g.Car(1)->GetNode(), g.Car(2)->GetNode());
    // Without a merge in flight, closing would have nothing to land and the checks below would not
    // test it.
    ASSERT_TRUE(m.flyCombineImg->isOpen);
    m.Close();
    EXPECT_FALSE(m.flyCombineImg->isOpen);
    // Index 1 is slot 2, where the merge was heading. Two cars of level 4 become one of level 5,
    // which scores 2 * 5 - 1 = 9.
    EXPECT_EQ(g.player.PosCarId()[1], "5");
    EXPECT_EQ(g.player.CarAllLevelOld(), 9);
    EXPECT_EQ(g.uiMgr.GetUI(UIType::MainUI), nullptr);
}

TEST(GarageHeader, TheAutomationSeesTheBoardTheOfferTheGiftTimerAndMerges)
{
    GarageWorld g({.unlockCarLevel = 9, .posCarId = {"2", "2", "", "6"}});
    MainUI& m = g.Open();
    m.AddGift(g.Slot(3), 5);
    g.Seconds(2);
    // The state is read right after this drop, while the merge is still flying, so the report has
    // to show a board between two states.
    g.Drag(g.Car(1)->GetNode(), g.Car(2)->GetNode());

    engine::StateSections::Json state;
    g.world.GetService<engine::StateSections>().DescribeInto(state);
    const auto& garage = state.at("garage");
    EXPECT_TRUE(garage.at("open").get<bool>());
    const auto& slots = garage.at("slots");
    // An assert, since the loop and the check of slot 12 index into this array.
    ASSERT_EQ(slots.size(), 12u);
    // Slot 1 is already empty because its car has taken off, and slot 2 keeps level 2 in both car
    // and record until the merge lands. The gift shows its level 5 under "level", while its record
    // is just "0".
    const std::tuple<int, const char*, int, const char*> expected[] = {
        {1, "", 0, ""}, {2, "car", 2, "2"}, {3, "gift", 5, "0"}, {4, "car", 6, "6"}, {5, "", 0, ""}};
    for (const auto& [pos, holds, level, record] : expected) {
        const auto& slot = slots.at(static_cast<std::size_t>(pos - 1));
        EXPECT_EQ(slot.at("pos").get<int>(), pos);
        EXPECT_TRUE(slot.at("unlocked").get<bool>());
        EXPECT_EQ(slot.at("holds").get<std::string>(), holds) << "slot " << pos;
        EXPECT_EQ(slot.at("level").get<int>(), level) << "slot " << pos;
        EXPECT_EQ(slot.at("record").get<std::string>(), record) << "slot " << pos;
    }
    EXPECT_FALSE(slots.at(11).at("unlocked").get<bool>());
    EXPECT_EQ(garage.at("offer").at("level").get<int>(), g.player.RanBuyCarId());
    EXPECT_EQ(garage.at("offer").at("price").get<std::string>(), GarageWorld::Price(g.player.RanBuyCarId()).ToString());
    // The tolerance leaves room for the frames the drag may take. The gift added by hand left the
    // timer alone: it still waits for the first 15 seconds.
    EXPECT_NEAR(garage.at("giftTimer").at("count").get<float>(), 2.0f, 0.05f);
    EXPECT_EQ(garage.at("giftTimer").at("timer").get<float>(), 15.0f);
    ASSERT_EQ(garage.at("merges").size(), 1u);
    EXPECT_EQ(garage.at("merges").at(0).at("pos").get<int>(), 2);
    // The merge turns level 2 into level 3 at slot 2; "from" and "to" are levels, not slots.
    EXPECT_EQ(garage.at("merges").at(0).at("from").get<int>(), 2);
    EXPECT_EQ(garage.at("merges").at(0).at("to").get<int>(), 3);
}
