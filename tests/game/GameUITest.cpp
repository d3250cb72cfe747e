// The race HUD: the countdown in game time, the first race's tutorial
// overlay, the progress percentage, the nitro button and gauge, the drift
// controls under real fingers, and the back key.

#include "game/RaceWorld.h"

#include "game/app/GameMgr.h"
#include "game/data/PlayerDate.h"
#include "game/driving/CameraController.h"
#include "game/driving/Player.h"
#include "game/race_ui/GameUI.h"
#include "game/race_ui/ResultUI.h"
#include "game/race_ui/ReviveUI.h"
#include "game/ui/UIMgr.h"

#include "engine/adnet/ScriptedAdNetwork.h"
#include "engine/core/Log.h"
#include "engine/gui/Button.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/gui/UiImage.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using game::CarState;
using game::UIType;
using race_test::RaceWorld;
using race_test::RaceWorldDef;

namespace {

const std::string& Tip(RaceWorld& race) { return race.TextOf(UIType::GameUI, "tipText"); }
const std::string& Progress(RaceWorld& race) { return race.TextOf(UIType::GameUI, "roadText"); }

} // namespace

// Every child each race screen looks up is in its shipped template, so
// opening them logs no error and leaves no field unset.
TEST(RaceScreens, ShippedTemplatesHoldEveryChildTheScreensUse)
{
    RaceWorld race;
    engine::log::Capture log;
    race.uiMgr.OpenUI(UIType::GameUI);
    race.uiMgr.OpenUI(UIType::ReviveUI);
    race.uiMgr.OpenUI(UIType::ResultUI, {std::any(false)});
    EXPECT_FALSE(log.Contains("creation step")) << "a screen's creation step stopped";

    game::GameUI* hud = race.Hud();
    ASSERT_NE(hud, nullptr);
    EXPECT_TRUE(hud->nitNumImg && hud->nitBtn && hud->myText && hud->roadText && hud->guideBtn);
    EXPECT_NE(hud->guideBtn->GetComponent<engine::Button>(), nullptr);
    EXPECT_EQ(hud->GetNode().GetComponent<engine::Canvas>()->sortingOrder, 10);
    game::ReviveUI* revive = race.Revive();
    ASSERT_NE(revive, nullptr);
    EXPECT_TRUE(revive->tipText && revive->cloBtn);
    game::ResultUI* result = race.Result();
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->goldText && result->diaText && result->customText && result->desSFText && result->desText &&
                result->awardText && result->panFailTf && result->panSucTf);
    for (const char* button : {"backBtn", "getBtn", "watchBtn", "nextBtn"})
        EXPECT_NE(game::UIBase::FindTf(result->GetNode(), button), nullptr) << button;
    // The screens above the HUD draw above it; neither may be closed by a
    // stray "closeBtn" that would skip the race's own way out.
    EXPECT_EQ(game::UIBase::FindTf(revive->GetNode(), "closeBtn"), nullptr);
    EXPECT_EQ(game::UIBase::FindTf(result->GetNode(), "closeBtn"), nullptr);
}

TEST(GameUI, CountsThreeTwoOneGoInGameTimeAndStartsTheCarAtGo)
{
    RaceWorld race;
    race.StartRace();
    ASSERT_NE(race.Hud(), nullptr);
    EXPECT_FALSE(race.gameMgr.isPlay);

    struct Mark {
        float atSeconds;
        const char* tip;
        int sounds;
        bool live;
    };
    // Frame times at 60 Hz from the open: the first frame shows "3".
    const std::vector<Mark> marks = {
        {1.0f / 60, "3", 1, false}, {0.95f, "3", 1, false}, {1.05f, "2", 2, false}, {2.05f, "1", 3, false},
        {2.95f, "1", 3, false},     {3.05f, "Go!", 4, true}, {3.9f, "Go!", 4, true},  {4.1f, "", 4, true},
    };
    float now = 0;
    for (const Mark& m : marks) {
        race.Seconds(m.atSeconds - now);
        now = m.atSeconds;
        EXPECT_EQ(Tip(race), m.tip) << "at " << m.atSeconds << " s";
        EXPECT_EQ(race.SoundCount("Start"), m.sounds) << "at " << m.atSeconds << " s";
        EXPECT_EQ(race.gameMgr.isPlay, m.live) << "at " << m.atSeconds << " s";
    }
    EXPECT_EQ(race.gameMgr.player->m_eState, CarState::Move);
}

TEST(GameUI, APauseDuringTheCountdownHoldsItUntilPlayResumes)
{
    RaceWorld race;
    race.StartRace();
    race.Seconds(1.5f);
    ASSERT_EQ(Tip(race), "2");
    race.PressBack();
    EXPECT_TRUE(race.IsOpen(UIType::PauseUI));
    EXPECT_EQ(race.world.Time().TimeScale(), 0.0f);
    race.Seconds(10);
    EXPECT_EQ(Tip(race), "2");
    EXPECT_FALSE(race.gameMgr.isPlay);

    race.Click(UIType::PauseUI, "btn1");
    EXPECT_EQ(race.world.Time().TimeScale(), 1.0f);
    race.Seconds(1.0f);
    EXPECT_EQ(Tip(race), "1");
    race.Seconds(1.0f);
    EXPECT_TRUE(race.gameMgr.isPlay);
}

TEST(GameUI, TheFirstRaceWaitsForTheTutorialTapAndLaterRacesCountAtOnce)
{
    RaceWorld race(RaceWorldDef{.isFirstIn = 0});
    race.StartRace();
    game::GameUI* hud = race.Hud();
    ASSERT_NE(hud, nullptr);
    EXPECT_TRUE(hud->guideBtn->ActiveSelf());
    // Drift controls lie under the overlay: a tap anywhere is the overlay's.
    race.Seconds(10);
    EXPECT_EQ(Tip(race), "");
    EXPECT_FALSE(race.gameMgr.isPlay);
    EXPECT_EQ(race.gameMgr.player->m_eState, CarState::Invalid);
    EXPECT_EQ(race.player.IsFirstIn(), 0);

    race.Tap(race_test::kLeftControl);
    EXPECT_FALSE(hud->guideBtn->ActiveSelf());
    EXPECT_EQ(race.player.IsFirstIn(), 1);
    EXPECT_EQ(hud->leftDriftTime, 0.0f) << "the tap must not reach the drift control";
    race.Seconds(3.1f);
    EXPECT_TRUE(race.gameMgr.isPlay);

    race.gameMgr.CloseGame();
    race.StartRace();
    EXPECT_FALSE(hud->guideBtn->ActiveSelf());
    race.Step();
    EXPECT_EQ(Tip(race), "3");
}

TEST(GameUI, ProgressIsTheWholePercentOfCountedFloors)
{
    RaceWorld race;
    race.StartRace();
    game::GameUI& hud = *race.Hud();
    EXPECT_EQ(Progress(race), "0%");

    struct Case {
        int total;
        int touched;
        const char* text;
        float ratio;
    };
    const std::vector<Case> cases = {
        {20, 1, "5%", 0.05f},   {20, 10, "50%", 0.5f}, {4, 1, "25%", 0.25f}, {3, 2, "67%", 2.0f / 3},
        {8, 1, "12%", 0.125f}, // halves go to the even percent
        {4, 5, "125%", 1.25f}, // other objects the car touches count too
        {0, 1, "100%", 1.0f},  // a track without counted floors
    };
    for (const Case& c : cases) {
        hud.ClearRoadCount();
        EXPECT_EQ(Progress(race), "0%");
        EXPECT_EQ(hud.GetRoadCount(), 0.0f);
        hud.roadCountNumTotal = c.total;
        for (int i = 0; i < c.touched; ++i) hud.AddRoadCount();
        EXPECT_EQ(Progress(race), c.text) << c.touched << " of " << c.total;
        EXPECT_FLOAT_EQ(hud.GetRoadCount(), c.ratio) << c.touched << " of " << c.total;
    }

    // A revive's countdown keeps the progress; a new race clears it.
    hud.ClearRoadCount();
    hud.roadCountNumTotal = 20;
    for (int i = 0; i < 11; ++i) hud.AddRoadCount();
    hud.OpenCountDown(false);
    EXPECT_EQ(Progress(race), "55%");
    EXPECT_EQ(hud.roadCountNum, 11);
    hud.OpenCountDown(true);
    EXPECT_EQ(Progress(race), "0%");
    EXPECT_EQ(hud.roadCountNum, 0);
}

TEST(GameUI, NitroBurnsOnceAfterGoAndTheGaugeRefillsTheButton)
{
    RaceWorld race;
    race.StartRace();
    game::GameUI& hud = *race.Hud();
    race.Step();
    EXPECT_FLOAT_EQ(hud.nitNumImg->FillAmount(), 1.0f);
    EXPECT_TRUE(hud.nitBtn->interactable);

    // During the countdown the button does nothing.
    race.Tap(race_test::kNitroButton);
    EXPECT_FALSE(race.gameMgr.player->isOpenNit);
    EXPECT_FLOAT_EQ(hud.nitNumImg->FillAmount(), 1.0f);

    race.Seconds(3.1f);
    ASSERT_TRUE(race.gameMgr.isPlay);
    race.Tap(race_test::kNitroButton);
    EXPECT_TRUE(race.gameMgr.player->isOpenNit);
    EXPECT_FALSE(hud.nitBtn->interactable);
    EXPECT_FLOAT_EQ(hud.nitNumImg->FillAmount(), 0.0f);
    // The nitro button sits over the drift controls and keeps their touches.
    EXPECT_EQ(race.gameMgr.player->m_eState, CarState::Move);

    hud.CollectNit(0.6f);
    EXPECT_FALSE(hud.nitBtn->interactable);
    hud.CollectNit(0.6f);
    EXPECT_FLOAT_EQ(hud.nitNumImg->FillAmount(), 1.0f);
    EXPECT_TRUE(hud.nitBtn->interactable);

    // The gauge carries over to the next race: the screen's start step runs once.
    hud.OpenNit();
    race.gameMgr.CloseGame();
    race.StartRace();
    race.Step();
    EXPECT_FLOAT_EQ(hud.nitNumImg->FillAmount(), 0.0f);
    EXPECT_FALSE(hud.nitBtn->interactable);
}

// What a burn looks like on the shipped HUD: the button reads "NITRO" when
// full, "BOOST!" while burning and the gauge's whole percent while it
// refills; speed lines rush out round the car (never over the middle) only
// while the burn runs; and the camera kicks once.
TEST(GameUI, ABurnShowsOnTheButtonInSpeedLinesAndInACameraKick)
{
    RaceWorld race(RaceWorldDef{.resourceRoot = DG_RES_DIR});
    race.StartRaceAndGo();
    game::GameUI& hud = *race.Hud();
    game::Player& car = *race.gameMgr.player;
    engine::Node& lines = *game::UIBase::FindTf(hud.GetNode(), "speedLines");
    const std::string& label = race.TextOf(UIType::GameUI, "label");
    ASSERT_TRUE(hud.nitroGauge.Bound());
    ASSERT_TRUE(hud.speedLines.Bound());
    race.Step();
    EXPECT_EQ(label, "NITRO");
    EXPECT_EQ(hud.nitroGauge.Current(), game::NitroGauge::Look::Full);
    EXPECT_FALSE(lines.ActiveSelf());
    EXPECT_FALSE(race.camera.Kicking());

    race.Tap(race_test::kNitroButton);
    ASSERT_TRUE(car.isOpenNit);
    EXPECT_TRUE(race.camera.Kicking());
    // The streaks keep clear of the middle of the screen, where the car is.
    const engine::Vec2 screen = lines.GetComponent<engine::RectTransform>()->Size();
    const float clear = 0.4f * 0.5f * std::hypot(screen.x, screen.y);
    int frames = 0;
    float strongest = 0;
    while (car.isOpenNit && frames < 600) {
        race.Step();
        ++frames;
        // The frame the burn ends in, the HUD already sees it over.
        if (!car.isOpenNit) break;
        EXPECT_EQ(label, "BOOST!");
        EXPECT_TRUE(lines.ActiveSelf());
        strongest = std::max(strongest, hud.speedLines.Strength());
        for (std::size_t i = 0; i < lines.ChildCount(); ++i) {
            const engine::Vec3 at = lines.Child(i)->LocalPosition();
            EXPECT_GE(std::hypot(at.x, at.y), clear) << lines.Child(i)->Name();
        }
    }
    ASSERT_FALSE(car.isOpenNit) << "a burn ends by itself";
    EXPECT_GT(frames, 15);
    EXPECT_FLOAT_EQ(strongest, 1.0f);

    // After the burn the lines fade out and the button counts the refill.
    race.Seconds(game::SpeedLines::kFadeSeconds + 0.05f);
    EXPECT_FALSE(lines.ActiveSelf());
    EXPECT_EQ(hud.nitroGauge.Current(), game::NitroGauge::Look::Filling);
    hud.nitNumImg->SetFillAmount(0);
    struct Step {
        float add;
        const char* shown;
    } steps[] = {{0, "0%"}, {0.374f, "37%"}, {0.3f, "67%"}, {0.32f, "99%"}, {0.01f, "NITRO"}};
    for (const Step& step : steps) {
        hud.CollectNit(step.add);
        race.Step();
        EXPECT_EQ(label, step.shown);
    }
    EXPECT_TRUE(hud.nitBtn->interactable);
}

TEST(GameUI, AQuickReleaseSendsTheDriftBackAndALongPressLetsItFinish)
{
    struct Case {
        const char* name;
        engine::Vec2 control;
        CarState pressed;
        float holdSeconds;
        CarState afterRelease;
    };
    const std::vector<Case> cases = {
        {"right, released after 0.3 s", race_test::kRightControl, CarState::DriftLeft, 0.3f, CarState::DriftRight},
        {"right, released after 0.6 s", race_test::kRightControl, CarState::DriftLeft, 0.6f, CarState::DriftLeft},
        {"left, released after 0.3 s", race_test::kLeftControl, CarState::DriftRight, 0.3f, CarState::DriftLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaceWorld race;
        race.StartRaceAndGo();
        game::Player& car = *race.gameMgr.player;
        race.Seconds(1);
        if (c.pressed == CarState::DriftRight) {
            // A left press drifts back towards -Z: first head along -X,
            // holding the right control until the turn is done.
            race.FingerDown(race_test::kRightControl);
            race.Seconds(1.5f);
            race.FingerUp(race_test::kRightControl);
            ASSERT_EQ(car.m_eState, CarState::Move);
        }
        race.FingerDown(c.control);
        race.Step();
        EXPECT_EQ(car.m_eState, c.pressed);
        race.Seconds(c.holdSeconds);
        race.FingerUp(c.control);
        EXPECT_EQ(car.m_eState, c.afterRelease);
    }
}

TEST(GameUI, PressesBeforeGoChangeNothing)
{
    RaceWorld race;
    race.StartRace();
    race.Seconds(1);
    race.Tap(race_test::kLeftControl);
    race.Tap(race_test::kRightControl);
    EXPECT_EQ(race.gameMgr.player->m_eState, CarState::Invalid);
}

TEST(GameUI, TheBackKeyPausesARaceAndAsksToQuitWhenThereIsNothingToResume)
{
    struct Case {
        const char* name;
        int isFirstIn;
        bool resultOpen;
        UIType opens;
        UIType notOpen;
    };
    const std::vector<Case> cases = {
        {"during the race", 1, false, UIType::PauseUI, UIType::LevelUI},
        {"with the tutorial overlay", 0, false, UIType::LevelUI, UIType::PauseUI},
        {"with the result screen", 1, true, UIType::LevelUI, UIType::PauseUI},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaceWorld race(RaceWorldDef{.isFirstIn = c.isFirstIn});
        race.StartRace();
        race.Step();
        if (c.resultOpen) race.uiMgr.OpenUI(UIType::ResultUI, {std::any(false)});
        race.PressBack();
        EXPECT_TRUE(race.IsOpen(c.opens));
        EXPECT_FALSE(race.IsOpen(c.notOpen));
        EXPECT_EQ(race.world.Time().TimeScale(), 0.0f);
        // Every way out of the dialog gives the time back.
        race.Click(c.opens, "btn2");
        if (c.opens == UIType::PauseUI) {
            EXPECT_EQ(race.world.Time().TimeScale(), 1.0f);
            EXPECT_TRUE(race.IsOpen(UIType::MainUI)) << "the pause menu's garage button ends the race";
        } else {
            EXPECT_EQ(race.world.Time().TimeScale(), 1.0f);
            EXPECT_FALSE(race.IsOpen(UIType::LevelUI));
        }
    }
}

TEST(GameUI, OpeningShowsTheBanner)
{
    RaceWorld race;
    engine::ScriptedAdNetwork::Ad* banner = race.network.Latest(engine::AdFormat::Banner);
    ASSERT_NE(banner, nullptr);
    race.Step();
    EXPECT_FALSE(banner->OnScreen());
    race.StartRace();
    EXPECT_TRUE(banner->OnScreen());
    EXPECT_EQ(race.TextOf(UIType::GameUI, "stageText"), "Stage 1");
}
