// The reward and boost panels: the boost ladder bought with diamonds and
// videos, the offline gold paid once whichever way the panel is left, the
// free coins with their own video service, the energy cap, the reward box's
// two ways out, and rewards that arrive after their panel has closed.

#include "support/GameFixture.h"

#include "game/ads/BoxRewardUI.h"
#include "game/ads/FreeCoinsRule.h"
#include "game/ads/GetCoinsUI.h"
#include "game/ads/GoogleMobileAdsMgr.h"
#include "game/ads/OffLineUI.h"
#include "game/ads/PowerUI.h"
#include "game/ads/RewardedVideoService.h"
#include "game/ads/TimeItemUI.h"
#include "game/app/GameMgr.h"
#include "game/data/CfgMgr.h"
#include "game/data/PlayerDate.h"
#include "game/driving/Player.h"
#include "game/ui/TipsUI.h"
#include "game/ui/UIMgr.h"

#include "engine/adnet/ScriptedAdNetwork.h"
#include "engine/automation/StateSections.h"
#include "engine/core/Log.h"
#include "engine/gui/Button.h"
#include "engine/gui/Text.h"
#include "engine/gui/UiImage.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <any>
#include <string>

using engine::AdFormat;
using engine::Decimal;
using game::UIType;

namespace {

// Fixture ladder: 600 s (rate 2), 1200 s (rate 3), 1800 s (rate 0).
constexpr int kSteps = 3;

class Panels {
public:
    // The paths are set before a panel is opened, and both ad networks are in place before their
    // Init() calls. Tests can therefore open panels straight after construction.
    Panels()
    {
        game::CfgMgr::Ins().cfgPath = "PanelFixtures/Cfg/";
        game.uiMgr.uiLoadPath = "PanelFixtures/Prefab/UI/";
        // The real offline panel instead of the fixture's stand-in.
        engine::Node* standIn = game.uiMgr.uiDic.at(UIType::OffLineUI).Get();
        // The entry leaves the dictionary before its node is destroyed, so the UI manager is not
        // left holding a screen that no longer exists.
        game.uiMgr.uiDic.erase(UIType::OffLineUI);
        game.world.GetScene().Destroy(*standIn);
        // ResultUI is replaced by a screen that counts its shows, which lets the box tests tell
        // "never opened" from "opened once".
        result = &Prepared(UIType::ResultUI, game::UILayer::Result);

        network = &game.world.SetService<engine::AdNetwork>(std::make_unique<engine::ScriptedAdNetwork>(game.world.MainQueue()));
        game.ads.Init();
        // This pointer does not own the network. The service created next takes ownership, and the
        // pointer is kept because tests need to fill, close and reward ads on it.
        coinsNetwork = new engine::ScriptedAdNetwork(game.world.MainQueue());
        coinsVideo = &game.world.SetService(std::make_unique<game::RewardedVideoService>(
            game.world, std::unique_ptr<engine::AdNetwork>(coinsNetwork), engine::AdSettings{}));
        coinsVideo->Init();
        // One frame passes so that work posted to the main queue during the two Init() calls can
        // run before a test starts.
        game.Step();
    }

    // Declared first, and so destroyed last: the pointers below refer to objects that live inside
    // this world.
    game_test::GameWorld game;
    engine::AdNetwork* network = nullptr;
    engine::ScriptedAdNetwork* coinsNetwork = nullptr;
    game::RewardedVideoService* coinsVideo = nullptr;
    game_test::CountingScreen* result = nullptr;

    game::PlayerDate& Player() { return game.player; }
    // The cast holds because the constructor registers a ScriptedAdNetwork under the AdNetwork
    // interface. A test that swaps in another kind of network must not call this.
    engine::ScriptedAdNetwork& Ads() { return static_cast<engine::ScriptedAdNetwork&>(*network); }

    // A refused open and a screen of another type both end in the throw, since dynamic_cast gives
    // null for either. The reference may be used after the panel closes; the box and free coins
    // tests read it then.
    template <typename T>
    T& Open(UIType type, const game::UIArgs& args = {})
    {
        auto* screen = dynamic_cast<T*>(game.uiMgr.OpenUI(type, args));
        if (!screen) throw std::logic_error("Panels::Open(): the screen did not open");
        return *screen;
    }
    bool IsOpen(UIType type) const { return game.uiMgr.GetUI(type) != nullptr; }

    // Invokes the click handler directly, so its effects are visible as soon as Tap() returns,
    // without a frame. Names are case-sensitive: "closeBtn" and "CloseBtn" are different buttons
    // and lead to different outcomes in BoxRewardUI.
    void Tap(game::UIBase& screen, const char* child)
    {
        engine::Node* node = game::UIBase::FindTf(screen.GetNode(), child);
        if (!node) throw std::logic_error(std::string("Panels::Tap(): no child ") + child);
        node->GetComponent<engine::Button>()->onClick.Invoke();
    }

    // The tip on screen; empty when none shows.
    std::string Tip() const
    {
        // With the tips screen closed the cast is applied to null and gives null, so the result is
        // an empty string and not a crash.
        auto* tips = dynamic_cast<game::TipsUI*>(game.uiMgr.GetUI(UIType::TipsUI));
        return tips && tips->myText ? tips->myText->GetText() : std::string();
    }
    // Called before a tap whose tip is checked, so that a tip left over from an earlier tap cannot
    // satisfy the check.
    void ClearTip() { game.uiMgr._CloseUI(UIType::TipsUI); }

    // Loads and answers the main rewarded video, then plays the one shown
    // to its reward.
    void FillMainVideo()
    {
        // Answers the newest rewarded request; the frame after it lets the game see the loaded
        // video. Without this call the main video counts as not ready.
        Ads().Latest(AdFormat::Rewarded)->Fill();
        game.Step();
    }
    void WatchMainVideo()
    {
        // A failed ASSERT leaves just this helper, and the calling test carries on with its own
        // checks.
        ASSERT_TRUE(Ads().Latest(AdFormat::Rewarded)->EarnReward());
        game.Step();
    }
    void FillCoinsVideo()
    {
        coinsNetwork->Latest(AdFormat::Rewarded)->Fill();
        game.Step();
    }
    // The coins video that shows (the newest may already be its replacement).
    engine::ScriptedAdNetwork::Ad* ShowingCoinsVideo() const
    {
        // Gives null when no coins video is on screen, for instance after a tap that the panel
        // refused.
        for (const auto& ad : coinsNetwork->Ads())
            if (ad->Showing()) return ad.get();
        return nullptr;
    }

    // Sets both kinds of seconds outright. Leaving out the second argument clears the triple
    // seconds, so cases run in a loop do not add up.
    void SetBoost(float doubleSeconds, float threeSeconds = 0)
    {
        Player().SetSpeedDoubleSeconds(doubleSeconds);
        Player().SetSpeedThreeSecods(threeSeconds);
    }
    double Boost() { return double(Player().SpeedDoubleSeconds()) + Player().SpeedThreeSecods(); }

private:
    // Builds a screen by hand the way the UI manager would hold it: a node under the UI root,
    // initialised, inactive, and listed in uiDic. Opening that type then uses this node and needs
    // no prefab. The node owns the returned screen.
    game_test::CountingScreen& Prepared(UIType type, game::UILayer layer)
    {
        engine::Node* node = game.uiMgr.uiRoot->CreateChild(std::string(game::UITypeName(type)));
        auto& screen = node->AddComponent<game_test::CountingScreen>(type, layer);
        screen._init();
        node->SetActive(false);
        game.uiMgr.uiDic[type] = node;
        return screen;
    }
};

} // namespace

TEST(TimeItemUI, NextStepAndTheWheelFollowTheBoostLeft)
{
    Panels p;
    auto& panel = p.Open<game::TimeItemUI>(UIType::TimeItemUI);
    // The whole ladder: 600 + 1200 + 1800 seconds.
    EXPECT_EQ(panel.totalSecodes, 3600);

    struct Case {
        float seconds;
        int step;
        const char* time;
        const char* rate;
        const char* des;
    };
    // The steps end at 600, 1800 and 3600 seconds in total. With 300 left the first step is
    // running, so the second is next; 600 is already past the first, so the third is next. From
    // 1800 on nothing is left to buy, which is step 4. The clock drops fractions (65.5 reads
    // 01:05) and does not roll minutes over into hours.
    const Case cases[] = {
        {0, 1, "00:00", "x1", "Get 600 seconds acceleration time"},
        {300, 2, "05:00", "x2", "Get 1200 seconds acceleration time"},
        // Exactly a step's end counts as past it.
        {600, 3, "10:00", "x2", "Get 1800 seconds acceleration time"},
        {65.5f, 2, "01:05", "x2", "Get 1200 seconds acceleration time"},
        {3599, 4, "59:59", "x2", "Get All acceleration time"},
        {3600, 4, "60:00", "x2", "Get All acceleration time"},
        {6000, 4, "100:00", "x2", "Get All acceleration time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        p.SetBoost(c.seconds);
        // Refreshes the panel by hand. No frame runs in this loop, so the boost does not count
        // down between being set and being read.
        panel.ResetUIWheel();
        EXPECT_EQ(panel.CaulateNowAddNum(), c.step);
        EXPECT_EQ(panel.timeText->GetText(), c.time);
        EXPECT_EQ(panel.rateText->GetText(), c.rate);
        EXPECT_EQ(panel.timeDesText->GetText(), c.des);
        // The fill is the share of the full ladder, capped at 1: 300 seconds give 300 / 3600, and
        // 6000 still give 1.
        EXPECT_FLOAT_EQ(panel.speedImg->FillAmount(), std::min(1.0f, c.seconds / 3600));
    }

    // Triple seconds count towards the same total and still read "x2".
    p.SetBoost(0, 900);
    panel.ResetUIWheel();
    // 900 lies between the step ends 600 and 1800, so the third step is next, just as it would be
    // with double seconds.
    EXPECT_EQ(panel.CaulateNowAddNum(), 3);
    EXPECT_EQ(panel.rateText->GetText(), "x2");
    EXPECT_FLOAT_EQ(panel.speedImg->FillAmount(), 0.25f);

    // The 900 triple seconds are still set here, so the full wheel shows that the all-day flag
    // takes precedence over the time left.
    p.Player().SetSpeedIsAllDay(true);
    panel.ResetUIWheel();
    EXPECT_EQ(panel.timeText->GetText(), "All Day");
    EXPECT_FLOAT_EQ(panel.speedImg->FillAmount(), 1);
}

TEST(TimeItemUI, TheWheelCountsDownWhileThePanelIsOpen)
{
    Panels p;
    p.SetBoost(120);
    auto& panel = p.Open<game::TimeItemUI>(UIType::TimeItemUI);
    EXPECT_EQ(panel.timeText->GetText(), "02:00");
    // At sixty frames a second this is 60.5 seconds, which leaves 59.5 of the 120. The extra half
    // second keeps the reading clear of a whole-second edge, where rounding could change the text.
    p.game.Step(60 * 60 + 30);
    EXPECT_EQ(panel.timeText->GetText(), "00:59");
}

TEST(TimeItemUI, DiamondsBuyTheWholeLadderStepByStep)
{
    Panels p;
    p.Player().SetDiamond(10);
    auto& panel = p.Open<game::TimeItemUI>(UIType::TimeItemUI);

    // Each step lands on its own kind of seconds: rate 3 triple, else double.
    // A frame runs between the purchases, as it does for a player: at
    // exactly a step's end the ladder counts that step as passed.
    struct Step {
        // The totals expected after the purchase, not the amounts it adds.
        float doubleSeconds, threeSeconds;
        int diamonds;
    };
    // Triple seconds run first, so the double ones wait meanwhile.
    const Step expected[] = {{600, 0, 7}, {600, 1200, 4}, {2400, 1200, 1}};
    // A step costs 3 diamonds, so 10 go to 7, 4 and 1. The third step adds its 1800 to the 600
    // double seconds already there, giving 2400. The tolerance absorbs the frames that run between
    // purchases.
    for (const Step& s : expected) {
        p.ClearTip();
        p.Tap(panel, "getBtn");
        EXPECT_EQ(p.Tip(), "Accelerate success");
        EXPECT_NEAR(p.Player().SpeedDoubleSeconds(), s.doubleSeconds, 0.1);
        EXPECT_NEAR(p.Player().SpeedThreeSecods(), s.threeSeconds, 0.1);
        EXPECT_EQ(p.Player().Diamond(), Decimal(s.diamonds));
        p.game.Step();
    }
    // A few frames have run, so the total is slightly under 3600. The ladder still counts as full,
    // because the last step has been started.
    EXPECT_EQ(panel.CaulateNowAddNum(), kSteps + 1);
    EXPECT_EQ(panel.timeDesText->GetText(), "Get All acceleration time");

    // Full: neither button takes anything or asks for a video.
    p.Player().SetDiamond(3);
    // Three diamonds are the price of a step, so a refusal below comes from the full ladder and
    // not from the balance. The show count is taken first to prove that neither tap started a
    // video.
    const int shows = p.Ads().Latest(AdFormat::Rewarded)->Shows();
    for (const char* button : {"getBtn", "watchBtn"}) {
        p.ClearTip();
        p.Tap(panel, button);
        EXPECT_EQ(p.Tip(), "Acceleration is full") << button;
    }
    EXPECT_EQ(p.Player().Diamond(), Decimal(3));
    EXPECT_EQ(p.Ads().Latest(AdFormat::Rewarded)->Shows(), shows);
}

// Checks both sides of the price. No frame runs after the purchase, so the boost can be compared
// with exactly 600.
TEST(TimeItemUI, TwoDiamondsBuyNothingAndThreeLeaveNone)
{
    Panels p;
    auto& panel = p.Open<game::TimeItemUI>(UIType::TimeItemUI);
    p.Player().SetDiamond(2);
    p.Tap(panel, "getBtn");
    EXPECT_EQ(p.Tip(), "Insufficient diamond");
    EXPECT_EQ(p.Player().Diamond(), Decimal(2));
    EXPECT_EQ(p.Boost(), 0);

    p.Player().SetDiamond(3);
    p.Tap(panel, "getBtn");
    EXPECT_EQ(p.Player().Diamond(), Decimal(0));
    EXPECT_EQ(p.Boost(), 600);
}

// The step is chosen when the reward arrives, not when the video is asked for. The frame after the
// diamond purchase matters: at exactly 600 seconds the ladder would already skip to the third
// step, and the reward would be 1800 double seconds instead of 1200 triple ones.
TEST(TimeItemUI, AVideoBuysTheStepThatIsNextWhenItsRewardArrives)
{
    Panels p;
    p.FillMainVideo();
    auto& panel = p.Open<game::TimeItemUI>(UIType::TimeItemUI);
    p.Tap(panel, "watchBtn");
    // The index reads 3 for a video asked for here and 4 for one asked for by OffLineUI.
    EXPECT_EQ(p.game.gameMgr.admobIndex, 3);
    ASSERT_TRUE(p.Ads().Latest(AdFormat::Rewarded)->Showing());

    // Meanwhile the first step is bought with diamonds: the video pays the second.
    p.Player().SetDiamond(3);
    p.Tap(panel, "getBtn");
    p.game.Step();
    p.WatchMainVideo();
    EXPECT_EQ(p.Tip(), "Accelerate success");
    EXPECT_NEAR(p.Player().SpeedThreeSecods(), 1200, 0.1);
    EXPECT_EQ(p.Player().Diamond(), Decimal(0));
}

// No FillMainVideo() here, so the request made at start-up is still unanswered when the button is
// tapped.
TEST(TimeItemUI, WithoutALoadedVideoTheAdManagerSaysSo)
{
    Panels p;
    auto& panel = p.Open<game::TimeItemUI>(UIType::TimeItemUI);
    p.Tap(panel, "watchBtn");
    EXPECT_EQ(p.Tip(), "Rewarded ad is not ready yet");
}

TEST(TimeItemUI, ABrokenLadderIsLoggedAndChangesNothing)
{
    Panels p;
    // Overrides the path set by the Panels constructor. It has to happen before the panel is
    // opened, since that is when the ladder is needed.
    game::CfgMgr::Ins().cfgPath = "PanelFixtures/BrokenCfg/";
    p.Player().SetDiamond(5);
    engine::log::Capture log;
    // The panel cannot be built from that table: it is not shown half-built.
    EXPECT_EQ(p.game.uiMgr.OpenUI(UIType::TimeItemUI), nullptr);
    EXPECT_EQ(p.game.uiMgr.GetUI(UIType::TimeItemUI), nullptr);
    // A few more frames show that the failed panel leaves nothing behind that changes the balance
    // or the boost later.
    p.game.Step(3);
    EXPECT_EQ(p.Player().Diamond(), Decimal(5));
    EXPECT_EQ(p.Boost(), 0);
    // One and the same log line must name both the bad cell of the table and the panel that needed
    // it; two separate lines would not pass.
    bool reported = false;
    for (const auto& line : log.Lines())
        reported = reported || (line.find("\"proceed\" row \"2\" column \"time\"") != std::string::npos &&
                                line.find("TimeItemUI") != std::string::npos);
    EXPECT_TRUE(reported) << ::testing::PrintToString(log.Lines());
}

TEST(OffLineUI, EveryWayOutPaysTheOfflineGoldOnce)
{
    struct Case {
        const char* way;
        int gold;
    };
    // With 100 offline gold the video pays five times, getBtn three times, and either close button
    // the plain amount.
    for (const Case& c : {Case{"video", 500}, Case{"getBtn", 300}, Case{"CloseBtn", 100}, Case{"closeBtn", 100}}) {
        SCOPED_TRACE(c.way);
        Panels p;
        // The video is loaded in each case, so the ways out differ only in the button that is
        // tapped.
        p.FillMainVideo();
        p.Player().SetOffLineGetGold(100);
        auto& panel = p.Open<game::OffLineUI>(UIType::OffLineUI);
        EXPECT_EQ(panel.goldText->GetText(), "100");
        if (std::string(c.way) == "video") {
            p.Tap(panel, "watchBtn");
            EXPECT_EQ(p.game.gameMgr.admobIndex, 4);
            p.WatchMainVideo();
        } else {
            p.Tap(panel, c.way);
        }
        // The panel closes itself after paying, whichever button was used, and the offline balance
        // is emptied along with it.
        EXPECT_FALSE(p.IsOpen(UIType::OffLineUI));
        EXPECT_EQ(p.Player().Gold(), Decimal(c.gold));
        EXPECT_EQ(p.Player().OffLineGetGold(), Decimal(0));
        // A second close pays nothing more.
        p.game.uiMgr.CloseUI(UIType::OffLineUI);
        EXPECT_EQ(p.Player().Gold(), Decimal(c.gold));
    }
}

// Closing pays the plain 100 at once and empties the balance. The late reward must not add its
// fivefold amount on top of that.
TEST(OffLineUI, AVideoRewardAfterThePanelClosedPaysNothingMore)
{
    Panels p;
    p.FillMainVideo();
    p.Player().SetOffLineGetGold(100);
    auto& panel = p.Open<game::OffLineUI>(UIType::OffLineUI);
    p.Tap(panel, "watchBtn");
    // The panel goes (the back key, say) while the video runs.
    p.game.uiMgr.CloseUI(UIType::OffLineUI);
    p.WatchMainVideo();
    EXPECT_EQ(p.Player().Gold(), Decimal(100));
    EXPECT_EQ(p.Player().OffLineGetGold(), Decimal(0));
}

// Claiming pays the 40 as it is, the video five times as much, 200. Both ways empty the balance,
// show the same tip and close the panel.
TEST(GetCoinsUI, ClaimAndVideoPayTheBalanceOnceAndClose)
{
    for (const bool video : {false, true}) {
        SCOPED_TRACE(video ? "video" : "claim");
        Panels p;
        p.FillCoinsVideo();
        p.Player().SetVideoGetGold(40);
        auto& panel = p.Open<game::GetCoinsUI>(UIType::GetCoinsUI);
        EXPECT_EQ(panel.goldText->GetText(), "40") << "the panel shows what it pays";
        if (video) {
            p.Tap(panel, "watchBtn");
            // The panel now listens on the shared video service. That listener has to go once it
            // is paid, or a later video could pay again.
            ASSERT_TRUE(panel.WaitsForVideo());
            auto* shown = p.ShowingCoinsVideo();
            ASSERT_NE(shown, nullptr);
            ASSERT_TRUE(shown->EarnReward());
            p.game.Step();
            // The listener goes with the reward.
            EXPECT_FALSE(panel.WaitsForVideo());
            EXPECT_EQ(p.coinsVideo->onRewardedVideoRewarded.HandlerCount(), 0u);
        } else {
            p.Tap(panel, "reBtn");
        }
        EXPECT_EQ(p.Tip(), "Get Gold Coins");
        EXPECT_EQ(p.Player().Gold(), Decimal(video ? 200 : 40));
        EXPECT_EQ(p.Player().VideoGetGold(), Decimal(0));
        EXPECT_FALSE(p.IsOpen(UIType::GetCoinsUI));
    }
}

TEST(GetCoinsUI, RefusalsLeaveThePanelOpenAndTheMoneyAlone)
{
    Panels p;
    auto& panel = p.Open<game::GetCoinsUI>(UIType::GetCoinsUI);
    // Neither a balance nor a video exists yet, and watchBtn still complains about the coins: the
    // balance is checked before the video.
    for (const char* button : {"reBtn", "watchBtn"}) {
        p.ClearTip();
        p.Tap(panel, button);
        EXPECT_EQ(p.Tip(), "No Gold Coins Can Get") << button;
        EXPECT_TRUE(p.IsOpen(UIType::GetCoinsUI));
    }
    // A balance but no video loaded yet.
    p.Player().SetVideoGetGold(40);
    p.Tap(panel, "watchBtn");
    EXPECT_EQ(p.Tip(), "Video ads are not available");
    // A refused request must not leave the panel waiting, otherwise a video watched for something
    // else could pay out here.
    EXPECT_FALSE(panel.WaitsForVideo());
    EXPECT_EQ(p.Player().Gold(), Decimal(0));
    EXPECT_EQ(p.Player().VideoGetGold(), Decimal(40));
    EXPECT_TRUE(p.IsOpen(UIType::GetCoinsUI));
}

TEST(GetCoinsUI, AVideoClosedEarlyThenWatchedPaysOnceAndALateRewardNothing)
{
    Panels p;
    p.FillCoinsVideo();
    p.Player().SetVideoGetGold(10);
    auto& panel = p.Open<game::GetCoinsUI>(UIType::GetCoinsUI);
    p.Tap(panel, "watchBtn");
    // Ends the video without a reward, so nothing is paid and the panel stays open for another
    // try.
    ASSERT_TRUE(p.ShowingCoinsVideo()->Close());
    p.game.Step();
    p.FillCoinsVideo();
    p.Tap(panel, "watchBtn");
    // The second tap must leave one listener, not two. With two, a single reward would be handled
    // twice.
    EXPECT_EQ(p.coinsVideo->onRewardedVideoRewarded.HandlerCount(), 1u);
    ASSERT_TRUE(p.ShowingCoinsVideo()->EarnReward());
    p.game.Step();
    EXPECT_EQ(p.Player().Gold(), Decimal(50));

    // Asked again, then closed before the reward comes.
    p.game.Step();
    // The previous videos have been used up, so another one is filled before the button is tapped
    // again.
    p.FillCoinsVideo();
    p.Player().SetVideoGetGold(10);
    auto& again = p.Open<game::GetCoinsUI>(UIType::GetCoinsUI);
    p.Tap(again, "watchBtn");
    p.game.uiMgr.CloseUI(UIType::GetCoinsUI);
    ASSERT_TRUE(p.ShowingCoinsVideo()->EarnReward());
    p.game.Step();
    // Gold stays at the 50 from the first reward, 5 x 10. Unlike OffLineUI, closing this panel
    // pays nothing and keeps the balance of 10 for the next visit.
    EXPECT_EQ(p.Player().Gold(), Decimal(50));
    EXPECT_EQ(p.Player().VideoGetGold(), Decimal(10));
    EXPECT_FALSE(again.WaitsForVideo());
}

TEST(PowerUI, AVideoAddsTenEnergyUpToThirty)
{
    struct Case {
        int before, after;
    };
    // 5 + 10 gives 15, while 25 + 10 would give 35 and is cut to 30.
    for (const Case& c : {Case{5, 15}, Case{25, 30}}) {
        Panels p;
        p.FillCoinsVideo();
        p.Player().SetPhyNum(c.before);
        auto& panel = p.Open<game::PowerUI>(UIType::PowerUI);
        p.Tap(panel, "watchBtn");
        ASSERT_TRUE(p.ShowingCoinsVideo()->EarnReward());
        p.game.Step();
        EXPECT_EQ(p.Player().PhyNum(), c.after) << c.before;
    }
}

TEST(BoxRewardUI, OnlyCloseBtnGoesOnToTheResultWithTheRaceOutcome)
{
    for (const bool finished : {true, false}) {
        Panels p;
        // The race outcome travels to the box as a bool inside std::any. Both values are tried, so
        // a fixed default in isFinish could not pass.
        auto& box = p.Open<game::BoxRewardUI>(UIType::BoxRewardUI, {std::any(finished)});
        // No video loaded: the ad manager says so and the box stays shut.
        p.Tap(box, "watchBtn");
        EXPECT_EQ(p.Tip(), "Rewarded ad is not ready yet");
        EXPECT_FALSE(box.prize.has_value());
        p.Tap(box, "closeBtn");
        EXPECT_FALSE(p.IsOpen(UIType::BoxRewardUI));
        EXPECT_EQ(p.result->shows, 0);

        // Opening again reuses the same screen object, which is why the earlier reference can be
        // used to read isFinish.
        p.Open<game::BoxRewardUI>(UIType::BoxRewardUI, {std::any(finished)});
        EXPECT_EQ(box.isFinish, finished);
        p.Tap(box, "CloseBtn");
        EXPECT_FALSE(p.IsOpen(UIType::BoxRewardUI));
        EXPECT_TRUE(p.IsOpen(UIType::ResultUI));
        EXPECT_EQ(p.result->shows, 1);
    }
}

TEST(PanelsState, TheStateShowsTheLadderTheOfflineGoldTheBalanceAndTheVideoService)
{
    Panels p;
    p.SetBoost(900);
    p.Player().SetVideoGetGold(7);
    p.Player().SetOffLineGetGold(100);
    p.Open<game::TimeItemUI>(UIType::TimeItemUI);
    p.Open<game::OffLineUI>(UIType::OffLineUI);
    p.FillCoinsVideo();

    engine::StateSections::Json state;
    p.game.world.GetService<engine::StateSections>().DescribeInto(state);
    const auto& panels = state.at("panels");
    // 900 seconds are past the first step's end at 600 and short of the second's at 1800, so the
    // third is next.
    EXPECT_EQ(panels["boost"]["nextStep"], 3);
    // 900 / 3600 is 0.25. FillCoinsVideo() runs a frame while the panel is open, so the value may
    // sit slightly below that.
    EXPECT_NEAR(panels["boost"]["wheelFill"].get<float>(), 0.25f, 0.001);
    EXPECT_EQ(panels["offline"]["goldOnShow"], "100");
    EXPECT_EQ(panels["freeCoins"]["VideoGetGold"], "7");
    EXPECT_EQ(panels["video"]["initialized"], true);
    EXPECT_EQ(panels["video"]["available"], true);
}

TEST(FreeCoinsRule, ATenthOfEachIncomeTickGathersUpToTenMinutesOfIt)
{
    Panels p;
    struct Case {
        int before, earned, after;
    };
    // A share is a tenth of the tick: 1000 earned gives 100, and the limit is then 120 x 100 =
    // 12000. From 11950 just 50 more fit. A tick of 0 would put the limit at 0, yet the 70 already
    // gathered stay.
    const Case cases[] = {
        {0, 1000, 100},      // a tenth of the tick
        {0, 15, 2},          // whole coins, halves to even
        {11'950, 1000, 12'000}, // stops at 120 shares
        {12'000, 1000, 12'000},
        {50'000, 1000, 50'000}, // a larger balance is kept, not cut
        {70, 0, 70},
    };
    for (const Case& c : cases) {
        p.Player().SetVideoGetGold(c.before);
        game::FreeCoinsRule::Accrue(c.earned);
        EXPECT_EQ(p.Player().VideoGetGold(), Decimal(c.after)) << c.before << " + tick " << c.earned;
    }
}

// Where a player meets the reward box: after every fifth stage won, in front
// of the result screen, which its button opens.
TEST(BoxRewardUI, EveryFifthStageWonOpensTheBoxBeforeTheResult)
{
    // The road id has already moved on when the win is shown, so the stage just won is one less: 6
    // and 11 stand for stages 5 and 10, which bring the box, while 2 and 7 stand for 1 and 6.
    const std::pair<int, game::UIType> cases[] = {
        {2, UIType::ResultUI}, {6, UIType::BoxRewardUI}, {7, UIType::ResultUI}, {11, UIType::BoxRewardUI}};
    for (auto [roadIdAfterWin, expected] : cases) {
        Panels p;
        p.Player().SetRoadId(roadIdAfterWin);
        engine::Node& carNode = p.game.world.GetScene().CreateNode("car");
        carNode.AddComponent<game::Player>().ShowResuletSucceed();
        EXPECT_TRUE(p.IsOpen(expected)) << roadIdAfterWin;
        // Checks the other screen too, so opening both at once fails.
        const game::UIType other = expected == UIType::ResultUI ? UIType::BoxRewardUI : UIType::ResultUI;
        EXPECT_FALSE(p.IsOpen(other)) << roadIdAfterWin;
    }
}
