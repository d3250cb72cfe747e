// The revive offer and the result screen: the revive countdown and its
// video, the win's diamond award (doubled for a video), the loss, the way
// back to the garage and on to the next race with its interstitial.

#include "game/RaceWorld.h"

#include "game/ads/GoogleMobileAdsMgr.h"
#include "game/app/GameMgr.h"
#include "game/data/CfgMgr.h"
#include "game/driving/CameraController.h"
#include "game/data/PlayerDate.h"
#include "game/driving/Player.h"
#include "game/race_ui/GameUI.h"
#include "game/race_ui/ResultUI.h"
#include "game/race_ui/ReviveUI.h"
#include "game/ui/TipsUI.h"
#include "game/ui/UIMgr.h"

#include "engine/adnet/ScriptedAdNetwork.h"
#include "engine/core/Log.h"
#include "engine/gui/Button.h"
#include "engine/gui/Text.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using engine::AdFormat;
using engine::Decimal;
using game::CarState;
using game::UIType;
using race_test::RaceWorld;
using race_test::RaceWorldDef;

namespace {

// Fixture stage 5 runs straight into a corner after four of its six
// counted floors: without a drift the car falls there, past halfway, and
// the revive is offered.
constexpr int kFallsPastHalfway = 5;

// Drives without input until the offer opens, for at most 15 s or 900 frames. It returns on the
// frame that opened the offer, so callers can time the countdown from there. It throws because an
// ASSERT here would leave only the helper and let the test run on.
void FallPastHalfway(RaceWorld& race)
{
    race.StartRaceAndGo();
    if (!race.RunUntil([&] { return race.IsOpen(UIType::ReviveUI); }, 15))
        throw std::logic_error("FallPastHalfway(): the car never fell");
}

const std::string& ReviveTip(RaceWorld& race) { return race.TextOf(UIType::ReviveUI, "tipText"); }
const std::string& ResultText(RaceWorld& race, const char* child) { return race.TextOf(UIType::ResultUI, child); }

// Looks up the newest rewarded ad on each call; a saved reference would go on naming the older one
// after a new load.
engine::ScriptedAdNetwork::Ad& Video(RaceWorld& race) { return *race.network.Latest(AdFormat::Rewarded); }

// Reads the fixture table itself, whose rows are keyed by their number as text, so no expected
// reward is written into the tests.
int Reward(int row) { return game::CfgMgr::Ins().GetCfg("road_new")[std::to_string(row)]["reward"].AsInt(); }

} // namespace

TEST(ReviveUI, WithoutInputItCountsDownAndGivesUpAfterThreeSeconds)
{
    RaceWorld race(RaceWorldDef{.roadId = kFallsPastHalfway});
    FallPastHalfway(race);
    // Baseline for the clip, since the race may have played it before the fall. The first "3" is
    // still to sound at this point, which is why the first mark expects one more.
    const int startSounds = race.SoundCount("Start");

    struct Mark {
        float atSeconds;
        const char* tip;
        int sounds;
    };
    // A few frames off each second: the offer opened within a frame step.
    const std::vector<Mark> marks = {{2.0f / 60, "3", 1}, {0.95f, "3", 1}, {1.05f, "2", 2}, {2.05f, "1", 3}, {2.95f, "1", 3}};
    float now = 0;
    for (const Mark& m : marks) {
        // Marks are times since the offer opened, so only the difference is stepped: 2 frames,
        // then 55, 6, 60 and 54, standing at frame 177 after the last mark.
        race.Seconds(m.atSeconds - now);
        now = m.atSeconds;
        ASSERT_TRUE(race.IsOpen(UIType::ReviveUI)) << "at " << m.atSeconds << " s";
        EXPECT_EQ(ReviveTip(race), m.tip) << "at " << m.atSeconds << " s";
        EXPECT_EQ(race.SoundCount("Start") - startSounds, m.sounds) << "at " << m.atSeconds << " s";
    }
    // Six more frames make 183, just past the 180 of three full seconds.
    race.Seconds(3.05f - now);
    EXPECT_FALSE(race.IsOpen(UIType::ReviveUI));
    ASSERT_NE(race.Result(), nullptr);
    EXPECT_EQ(ResultText(race, "Text2"), "Failed");
    EXPECT_FALSE(race.gameMgr.isRevive);
}

TEST(ReviveUI, DecliningOpensTheFailureResultAtOnce)
{
    RaceWorld race(RaceWorldDef{.roadId = kFallsPastHalfway});
    FallPastHalfway(race);
    race.Seconds(1);
    race.Click(UIType::ReviveUI, "CloseBtn");
    // No frame is stepped after the click, so the offer must close and the result open within the
    // button's listener.
    EXPECT_FALSE(race.IsOpen(UIType::ReviveUI));
    ASSERT_NE(race.Result(), nullptr);
    EXPECT_FALSE(race.Result()->panSucTf->ActiveSelf());
    EXPECT_TRUE(race.Result()->panFailTf->ActiveSelf());
    // The HUD stays open under the result until the race is closed.
    EXPECT_TRUE(race.IsOpen(UIType::GameUI));
}

TEST(ReviveUI, AWatchedVideoRevivesThroughANewCountdown)
{
    RaceWorld race(RaceWorldDef{.roadId = kFallsPastHalfway});
    FallPastHalfway(race);
    race.Seconds(1.5f);
    race.Click(UIType::ReviveUI, "revBtn");
    // A revive request leaves 2 here, a request to double the award 1.
    EXPECT_EQ(race.gameMgr.admobIndex, 2);
    ASSERT_TRUE(Video(race).Showing());

    ASSERT_TRUE(Video(race).EarnReward());
    race.Step(); // the reward arrives through the main-thread queue
    EXPECT_FALSE(race.IsOpen(UIType::ReviveUI));
    EXPECT_FALSE(race.IsOpen(UIType::ResultUI));
    EXPECT_TRUE(race.gameMgr.isRevive);
    // Already true during the revive countdown, unlike the countdown of a new race, where isPlay
    // stays false until "Go!".
    EXPECT_TRUE(race.gameMgr.isPlay);
    game::GameUI& hud = *race.Hud();
    EXPECT_TRUE(hud.isCountDown);
    // The labels are read one frame later, once the new countdown has had an update.
    race.Step();
    EXPECT_EQ(race.TextOf(UIType::GameUI, "tipText"), "3");
    // Four of the six counted floors: 4 / 6 is 0.667, shown as 67%. The revive keeps the progress
    // made before the fall.
    EXPECT_EQ(race.TextOf(UIType::GameUI, "roadText"), "67%");

    // The offer's own countdown is over: nothing gives up behind the race.
    ASSERT_TRUE(race.RunUntil([&] { return race.gameMgr.player->m_eState == CarState::Move; }, 4));
    // The offer had 1.5 s left when the video was asked for; had its countdown gone on, the
    // failure result could have opened during this wait.
    EXPECT_FALSE(race.IsOpen(UIType::ResultUI));
}

TEST(ReviveUI, AVideoThatIsNotReadyLeavesTheCountdownRunning)
{
    RaceWorld race(RaceWorldDef{.roadId = kFallsPastHalfway});
    FallPastHalfway(race);
    // A loaded video that is not showing refuses to pay, which confirms that one is ready to be
    // used up.
    ASSERT_TRUE(Video(race).EarnReward() == false); // loaded, not showing
    // Use up the loaded video so the next request finds none ready.
    race.ads.ShowRewardedAd();
    // FillAds is not called again, so a replacement load would stay unanswered and the click below
    // finds no video ready.
    Video(race).Close();
    race.Step();
    race.Click(UIType::ReviveUI, "revBtn");
    // The request is recorded even though no video could be shown.
    EXPECT_EQ(race.gameMgr.admobIndex, 2);
    auto* tips = dynamic_cast<game::TipsUI*>(race.uiMgr.GetUI(UIType::TipsUI));
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->myText->GetText(), "Rewarded ad is not ready yet");
    // A full countdown and a little more, 186 frames: the refused request must neither stop the
    // offer nor keep it open.
    race.Seconds(3.1f);
    EXPECT_FALSE(race.IsOpen(UIType::ReviveUI));
    EXPECT_NE(race.Result(), nullptr);
}

TEST(ReviveUI, AReviveArrivingAfterTheOfferEndedPaysNothing)
{
    RaceWorld race(RaceWorldDef{.roadId = kFallsPastHalfway});
    FallPastHalfway(race);
    race.Click(UIType::ReviveUI, "revBtn");
    race.Seconds(3.1f); // the scripted network does not stop the game
    ASSERT_FALSE(race.IsOpen(UIType::ReviveUI));
    ASSERT_TRUE(race.IsOpen(UIType::ResultUI));
    // The video asked for during the offer pays only now, with the result already open; it must
    // not bring the race back to life.
    Video(race).EarnReward();
    race.Step();
    EXPECT_FALSE(race.gameMgr.isRevive);
    EXPECT_FALSE(race.gameMgr.isPlay);
}

TEST(ResultUI, AWinPaysTheNextRowsRewardAndAVideoPaysItAgain)
{
    // The car's stop event has already moved stage 4 on to 5.
    RaceWorld race(RaceWorldDef{.roadId = 5});
    // Starting amounts that are not zero show that the award is added to the balance, and that the
    // coin label shortens 12345 to "12k".
    race.player.SetDiamond(Decimal(7));
    race.player.SetGold(Decimal(12345));
    race.StartRace();
    race.uiMgr.OpenUI(UIType::ResultUI, {std::any(true)});
    game::ResultUI& result = *race.Result();

    // The stored stage is already the next one, so the panel names stage 4 while the award comes
    // from row 5.
    const int award = Reward(5);
    EXPECT_EQ(result.nowCustomId, 5);
    EXPECT_EQ(result.awardDia, award);
    EXPECT_TRUE(result.panSucTf->ActiveSelf());
    EXPECT_FALSE(result.panFailTf->ActiveSelf());
    EXPECT_EQ(ResultText(race, "Text1"), "Stage 4");
    EXPECT_EQ(ResultText(race, "Text2"), "Win");
    EXPECT_EQ(ResultText(race, "Text3"), "Better cars will do better at corners!");
    EXPECT_EQ(ResultText(race, "awardText"), "x " + std::to_string(award));
    EXPECT_EQ(ResultText(race, "coinText"), "12k");
    EXPECT_EQ(race.player.Diamond(), Decimal(7 + award));
    EXPECT_EQ(ResultText(race, "diaText"), std::to_string(7 + award));
    EXPECT_EQ(race.player.RoadId(), 5);

    race.Click(UIType::ResultUI, "watchBtn");
    EXPECT_EQ(race.gameMgr.admobIndex, 1);
    ASSERT_TRUE(Video(race).EarnReward());
    // The reward comes through the main-thread queue, so nothing is paid until this frame.
    race.Step();
    EXPECT_EQ(race.player.Diamond(), Decimal(7 + 2 * award));
    EXPECT_EQ(ResultText(race, "awardText"), "x " + std::to_string(2 * award));
    EXPECT_EQ(ResultText(race, "diaText"), std::to_string(7 + 2 * award));

    // Once per result: the button reads as used, asks for no more videos,
    // and a second reward (however it arrives) pays nothing.
    EXPECT_FALSE(result.watchBtn->interactable);
    EXPECT_EQ(result.watchText->GetText(), "Doubled!");
    const std::size_t videos = race.network.Ads().size();
    // Earning the reward need not close the video, so its state is noted and only compared, to
    // show that the second click started nothing.
    const bool wasShowing = Video(race).Showing();
    race.Click(UIType::ResultUI, "watchBtn");
    race.Step();
    EXPECT_EQ(race.network.Ads().size(), videos);
    EXPECT_EQ(Video(race).Showing(), wasShowing);
    // Called directly, past the button, to show that the limit of one doubling lies in the payment
    // and not just in the disabled button.
    result.GetVideoReward();
    EXPECT_EQ(race.player.Diamond(), Decimal(7 + 2 * award));
    EXPECT_EQ(ResultText(race, "awardText"), "x " + std::to_string(2 * award));

    // The next win can be doubled again.
    race.uiMgr.CloseUI(UIType::ResultUI);
    // The closed screen is kept and opened again, so result still refers to it and its button must
    // have been reset.
    race.uiMgr.OpenUI(UIType::ResultUI, {std::any(true)});
    EXPECT_TRUE(result.watchBtn->interactable);
    EXPECT_EQ(result.watchText->GetText(), "Double it");
}

// A win on stage 3 fills the labels first, so there is something for the loss to leave alone.
TEST(ResultUI, ALossShowsTheStageAndKeepsTheLastAward)
{
    RaceWorld race(RaceWorldDef{.roadId = 3});
    race.StartRace();
    race.uiMgr.OpenUI(UIType::ResultUI, {std::any(true)});
    // Copies, not references: a reference would follow the label and the later comparison would
    // prove nothing.
    const std::string coins = ResultText(race, "coinText");
    const std::string diamonds = ResultText(race, "diaText");
    const std::string award = ResultText(race, "awardText");
    race.Click(UIType::ResultUI, "nextBtn");

    // Stage and diamonds are changed behind the closed screen, so a loss that refreshed the labels
    // or the award would show.
    race.player.SetRoadId(5);
    race.player.SetDiamond(Decimal(100));
    race.uiMgr.OpenUI(UIType::ResultUI, {std::any(false)});
    game::ResultUI& result = *race.Result();
    EXPECT_TRUE(result.panFailTf->ActiveSelf());
    EXPECT_FALSE(result.panSucTf->ActiveSelf());
    // The loss names the stored stage itself, without a space, where a win names the one before
    // it.
    EXPECT_EQ(ResultText(race, "Text1"), "Stage5");
    EXPECT_EQ(ResultText(race, "Text2"), "Failed");
    EXPECT_EQ(ResultText(race, "Text3"), "Better cars will do better at corners!");
    EXPECT_EQ(ResultText(race, "coinText"), coins);
    EXPECT_EQ(ResultText(race, "diaText"), diamonds);
    EXPECT_EQ(ResultText(race, "awardText"), award);
    EXPECT_EQ(result.awardDia, Reward(3));
    // The loss pays nothing: the balance is still the 100 set above.
    EXPECT_EQ(race.player.Diamond(), Decimal(100));
    EXPECT_EQ(race.player.RoadId(), 5);
}

// Past the table the stages go on over its rows again (the fixture's six
// rows are fewer than the rotation, so all of them come round): the win panel
// names the stage won and pays the row the next stage will race. Winning the
// table's last stage tells the player that every stage is won.
TEST(ResultUI, WinsPastTheTableNameTheStageWonAndPayTheRowRacedNext)
{
    // The lambda ends the probe world before the cases build theirs, because the game's singletons
    // are reached through static pointers and two worlds would share them.
    const int rows = [] {
        RaceWorld probe;
        return static_cast<int>(game::CfgMgr::Ins().GetCfg("road_new").Count());
    }();
    ASSERT_EQ(rows, 6);
    struct Case {
        int won;
        int paidRow;
        bool allWonTip;
    } cases[] = {{rows - 1, rows, false}, {rows, 1, true}, {rows + 1, 2, false}, {rows + 6, 1, false}, {100, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("won stage " + std::to_string(c.won));
        // The result screen expects the number already moved on, so the stage after the won one is
        // stored.
        RaceWorld race(RaceWorldDef{.roadId = c.won + 1});
        race.StartRace();
        race.uiMgr.OpenUI(UIType::ResultUI, {std::any(true)});
        game::ResultUI& result = *race.Result();
        EXPECT_EQ(ResultText(race, "Text1"), "Stage " + std::to_string(c.won));
        EXPECT_EQ(result.awardDia, Reward(c.paidRow));
        EXPECT_EQ(race.player.Diamond(), Decimal(Reward(c.paidRow)));
        EXPECT_EQ(race.player.RoadId(), c.won + 1) << "the stored number goes on";
        auto* tips = dynamic_cast<game::TipsUI*>(race.uiMgr.GetUI(UIType::TipsUI));
        // Without an open tip the text is empty, which counts as no message.
        const std::string tip = tips && tips->myText ? tips->myText->GetText() : std::string();
        EXPECT_EQ(tip.find("Every stage won") != std::string::npos, c.allWonTip) << tip;
    }
}

TEST(ResultUI, BackAndCollectReturnToTheGarage)
{
    for (const char* button : {"backBtn", "getBtn"}) {
        SCOPED_TRACE(button);
        // A fresh world for each button, since the first click has already closed the race.
        RaceWorld race;
        race.StartRace();
        race.uiMgr.OpenUI(UIType::ResultUI, {std::any(false)});
        race.Click(UIType::ResultUI, button);
        EXPECT_FALSE(race.IsOpen(UIType::ResultUI));
        // Leaving closes the HUD too, which stays open as long as the result is shown.
        EXPECT_FALSE(race.IsOpen(UIType::GameUI));
        EXPECT_TRUE(race.IsOpen(UIType::MainUI));
        EXPECT_FALSE(race.roads.ActiveSelf());
        EXPECT_FALSE(race.camera.isShow);
    }
}

TEST(ResultUI, NextStartsTheStoredStageWithAnInterstitialOnMultiplesOfThree)
{
    struct Case {
        int roadId;
        bool won;
        bool interstitial;
    };
    // The stored stage decides, not the one just raced: a win with 6 stored was raced on stage 5
    // and still shows the ad, and a loss on 3 shows it as well.
    const std::vector<Case> cases = {{5, true, false}, {6, true, true}, {3, false, true}, {4, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("stage " + std::to_string(c.roadId) + (c.won ? " won" : " lost"));
        RaceWorld race(RaceWorldDef{.roadId = c.roadId});
        race.StartRace();
        race.uiMgr.OpenUI(UIType::ResultUI, {std::any(c.won)});
        // Held from before the click, so the last check concerns this very ad even if the click
        // starts another load.
        engine::ScriptedAdNetwork::Ad& interstitial = *race.network.Latest(AdFormat::Interstitial);
        ASSERT_TRUE(interstitial.Loaded());
        const int garageShows = race.mainUI.shows;

        race.Click(UIType::ResultUI, "nextBtn");
        EXPECT_FALSE(race.IsOpen(UIType::ResultUI));
        // The garage opens and closes again within the one click; only its counter shows that it
        // was there.
        EXPECT_EQ(race.mainUI.shows, garageShows + 1) << "the race was closed first";
        EXPECT_FALSE(race.IsOpen(UIType::MainUI));
        ASSERT_TRUE(race.IsOpen(UIType::GameUI));
        EXPECT_TRUE(race.Hud()->isCountDown);
        EXPECT_FALSE(race.gameMgr.isPlay);
        EXPECT_EQ(race.player.RoadId(), c.roadId);
        EXPECT_EQ(interstitial.Showing(), c.interstitial);
    }
}

TEST(ResultUI, TheBackKeyAsksWhetherToQuit)
{
    RaceWorld race;
    race.uiMgr.OpenUI(UIType::ResultUI, {std::any(false)});
    // One key press must reach the quit question alone and not open the pause screen as well.
    race.PressBack();
    EXPECT_TRUE(race.IsOpen(UIType::LevelUI));
    EXPECT_FALSE(race.IsOpen(UIType::PauseUI));
}
