/*
 * Drives the race screen: it turns touches and keys into drift and nitro calls on the current car,
 * and shows progress, tips and the nitro charge. A race begins with OpenCountDown(), which starts
 * counting at once or waits behind the guide overlay until ShowGuideStart(). Update() runs the
 * count, starts play through RaceFlow, feeds the corner hint and nitro effects, and handles the
 * back key. The fill of nitNumImg is itself the store of the nitro charge: CollectNit() adds to it
 * and OpenNit() empties it.
 */
#include "game/race_ui/GameUI.h"

#include "game/ads/GoogleMobileAdsMgr.h"
#include "game/data/PlayerDate.h"
#include "game/driving/CameraController.h"
#include "game/driving/Player.h"
#include "game/driving/RaceCar.h"
#include "game/race_ui/ScreenParts.h"
#include "game/track/RoadMgr2.h"
#include "game/ui/AudioMgr.h"
#include "game/ui/RaceFlow.h"
#include "game/ui/UIMgr.h"

#include "engine/gui/Button.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/Text.h"
#include "engine/gui/UiImage.h"
#include "engine/scene/Node.h"
#include "engine/world/World.h"


#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace game {

using screen_parts::Depth;

namespace {

// Presses further apart than this from their release complete the turn.
constexpr float kDriftTapSeconds = 0.5f;

float GameTime(engine::World& world) { return static_cast<float>(world.Time().Time()); }

// Null while there is no race car, so each handler tests it before passing input on.
Player* CurrentPlayer() { return RaceCar::ins ? RaceCar::ins->CurrentPlayer() : nullptr; }

// The desktop keyboard stands in for the fingers: the arrows are the two
// drift controls, the space bar the nitro button. Paused, the screens
// above take the input as they take the fingers.
void ReadKeys(GameUI& hud)
{
    engine::World& world = hud.GetWorld();
    if (world.Time().TimeScale() == 0) return;
    const engine::Application& app = world.App();
    using engine::KeyCode;
    // The names cross over: LeftDirt() is the left press and RightDriftUp() its release, while
    // RightDrift() pairs with LeftDirtUp(). Create() wires the buttons the same way, and both must
    // change together.
    if (app.KeyPressed(KeyCode::Left)) hud.LeftDirt();
    if (app.KeyReleased(KeyCode::Left)) hud.RightDriftUp();
    if (app.KeyPressed(KeyCode::Right)) hud.RightDrift();
    if (app.KeyReleased(KeyCode::Right)) hud.LeftDirtUp();
    if (app.KeyPressed(KeyCode::Space) && hud.nitBtn->interactable) hud.OpenNit();
}

} // namespace

void GameUI::Create()
{
    uiLayer = UILayer::Bottom;
    uiType = UIType::GameUI;
    constexpr const char* who = "GameUI::Create()";
    myText = &screen_parts::Require<engine::Text>(*this, "tipText", Depth::Direct, who, "text");
    roadText = &screen_parts::Require<engine::Text>(*this, "roadText", Depth::Direct, who, "text");
    guideBtn = &screen_parts::RequireNode(*this, "guideBtn", Depth::Direct, who);
    nitBtn = &screen_parts::Require<engine::Button>(*this, "NitBtn", Depth::Direct, who, "button");
    nitNumImg = &screen_parts::Require<engine::UiImage>(*this, "NitNum", Depth::Any, who, "image");
    // The result is not kept; the call makes sure the control exists before handlers are attached
    // to it below.
    screen_parts::RequireNode(*this, "leftConBtn", Depth::Any, who);
    screen_parts::RequireNode(*this, "rightConBtn", Depth::Any, who);
    // From here on the parts are optional: roadBar and stageText may stay null and are tested at
    // each use, unlike those fetched through Require above.
    if (engine::Node* bar = FindTf(GetNode(), "roadBar")) roadBar = bar->GetComponent<engine::UiImage>();
    if (engine::Node* stage = FindTf(GetNode(), "stageText")) stageText = stage->GetComponent<engine::Text>();
    if (engine::Node* hint = GetNode().Find("holdHint")) cornerHint.Bind(*hint);
    if (engine::Node* lines = FindTf(GetNode(), "speedLines")) speedLines.Bind(*lines);
    engine::Node& nit = nitBtn->GetNode();
    if (nit.Find("icon") && nit.Find("label")) nitroGauge.Bind(nit, FindTf(GetNode(), "nitGlow"));
    hudGroup = GetNode().GetComponent<engine::CanvasGroup>();
    // Added when the template has none, so Show() and Update() can use hudGroup without a null
    // test.
    if (!hudGroup) hudGroup = &GetNode().AddComponent<engine::CanvasGroup>();

    AddBtnClick("guideBtn", [this] { ShowGuideStart(); });
    AddBtnClick("NitBtn", [this] { OpenNit(); });
    AddBtnClickDown("leftConBtn", [this](engine::PointerEventData&) { LeftDirt(); });
    AddBtnClickDown("rightConBtn", [this](engine::PointerEventData&) { RightDrift(); });
    AddBtnClickUp("leftConBtn", [this](engine::PointerEventData&) { RightDriftUp(); });
    AddBtnClickUp("rightConBtn", [this](engine::PointerEventData&) { LeftDirtUp(); });
}

void GameUI::Start()
{
    // Once for the life of the screen: the gauge and the button carry over
    // from race to race.
    nitNumImg->SetFillAmount(1);
    nitBtn->interactable = true;
}

void GameUI::Show(const UIArgs&)
{
    if (GoogleMobileAdsMgr::Ins) GoogleMobileAdsMgr::Ins->ShowBannerView();
    hudGroup->alpha = 1;
    hudGroup->blocksRaycasts = true;
    if (stageText && PlayerDate::ins) stageText->SetText("Stage " + std::to_string(PlayerDate::ins->RoadId()));
    if (AudioMgr* audio = AudioMgr::TryIns()) audio->PlayMusic("MusicRace");
}

void GameUI::Close()
{
    cornerHint.Disarm();
    speedLines.Hide();
    UIBase::Close();
}

// Sets up the count before a race. With `b` the road progress goes back to zero as well; without
// it the progress made so far is kept and just the count starts over.
void GameUI::OpenCountDown(bool b)
{
    // A fresh race teaches nothing unless it follows the tutorial overlay.
    if (b) cornerHint.Disarm();
    if (b) ClearRoadCount();
    nowCountDownNum = countDownTimer;
    countDownNum = static_cast<float>(countDownTimer);
    // Zero means the guide has not been dismissed yet: the overlay goes up and the count stands
    // still until ShowGuideStart() releases it.
    if (PlayerDate::ins->IsFirstIn() != 0) {
        guideBtn->SetActive(false);
        isCountDown = true;
    } else {
        guideBtn->SetActive(true);
        isCountDown = false;
    }
}

void GameUI::ShowGuideStart()
{
    guideBtn->SetActive(false);
    isCountDown = true;
    // Stored so that later races skip the overlay. The hint is armed here, after OpenCountDown()
    // has disarmed it, which makes this the one race that shows it.
    PlayerDate::ins->SetIsFirstIn(1);
    cornerHint.Arm();
}

void GameUI::ClearRoadCount()
{
    roadText->SetText("0%");
    roadCountNum = 0;
    // Read once per race as the divisor for GetRoadCount(), so the track's floors must be counted
    // before this runs.
    roadCountNumTotal = RoadMgr2::Ins().GetFloorNumTotal();
    if (roadBar) roadBar->SetFillAmount(0);
}

void GameUI::AddRoadCount()
{
    ++roadCountNum;
    ShowProgress();
}

float GameUI::GetRoadCount()
{
    // A track with no counted floors is covered by its first touch.
    if (roadCountNumTotal <= 0) return roadCountNum > 0 ? 1.0f : 0.0f;
    return static_cast<float>(roadCountNum) / static_cast<float>(roadCountNumTotal);
}

void GameUI::ShowProgress()
{
    // For example 37 of 80 floors is 46.25 and shows "46%"; 1 of 8 is 12.5, a half, and shows
    // "12%".
    const float ratio = GetRoadCount();
    // Nearest whole percent, halves to even; past 100 % is allowed (other
    // objects the car touches count too).
    const int percent = static_cast<int>(std::nearbyint(ratio * 100.0f));
    // An int takes at most 11 characters, and the one held back from to_chars() leaves room for
    // the percent sign.
    std::array<char, 16> buffer{};
    char* end = std::to_chars(buffer.data(), buffer.data() + buffer.size() - 1, percent).ptr;
    *end++ = '%';
    roadText->SetText(std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data())));
    if (roadBar) roadBar->SetFillAmount(ratio);
}

void GameUI::CollectNit(float num)
{
    nitNumImg->SetFillAmount(nitNumImg->FillAmount() + num);
    // The button opens at a full gauge and is not closed here; OpenNit() does that when the charge
    // is spent.
    if (nitNumImg->FillAmount() >= 1) nitBtn->interactable = true;
}

void GameUI::ShowTips(std::string_view tips)
{
    myText->SetText(tips);
    tipsTimerCount = 0;
    openTips = true;
}

void GameUI::OpenNit()
{
    Player* player = CurrentPlayer();
    // The space bar and the button both end up here, so the countdown and the car's own refusal
    // are checked in this one place, before the charge is spent.
    if (isCountDown || !player || !player->isCanOpenNit()) return;
    player->OpenNit();
    nitBtn->interactable = false;
    nitNumImg->SetFillAmount(0);
    if (CameraController::ins) CameraController::ins->Kick();
}

void GameUI::LeftDirt()
{
    leftDriftTime = GameTime(GetWorld());
    if (Player* player = CurrentPlayer()) player->OnUp();
}

void GameUI::RightDrift()
{
    rightDriftTime = GameTime(GetWorld());
    if (Player* player = CurrentPlayer()) player->OnDown();
}

// Ends a press of the left control. Let go after 0.3 seconds, the car is steered back with
// OnDown(), the opposite of the press; after 0.6 seconds the turn stands. A car already back in
// its move state is left alone.
void GameUI::RightDriftUp()
{
    if (GameTime(GetWorld()) - leftDriftTime > kDriftTapSeconds) return;
    Player* player = CurrentPlayer();
    if (player && !player->IsMoveState()) player->OnDown();
}

// The mirror of RightDriftUp() for the right control: it measures from rightDriftTime and steers
// back with OnUp().
void GameUI::LeftDirtUp()
{
    if (GameTime(GetWorld()) - rightDriftTime > kDriftTapSeconds) return;
    Player* player = CurrentPlayer();
    if (player && !player->IsMoveState()) player->OnUp();
}

void GameUI::Update(float dt)
{
    // Under the end of a race (revive offer, reward box, result) the HUD
    // steps aside: no stage line, percentage or controls around their panels.
    const bool covered = UIMgr::ins && (UIMgr::ins->GetUI(UIType::ResultUI) || UIMgr::ins->GetUI(UIType::ReviveUI) ||
                                        UIMgr::ins->GetUI(UIType::BoxRewardUI));
    // Set anew each frame, so the HUD returns by itself once those panels are gone. Alpha hides
    // the controls but would leave them touchable, which is why the raycasts are switched as well.
    hudGroup->alpha = covered ? 0.0f : 1.0f;
    hudGroup->blocksRaycasts = !covered;
    ReadKeys(*this);
    Player* player = CurrentPlayer();
    const bool live = player && RaceFlow::ins && RaceFlow::ins->isPlay;
    // The hint is armed during the countdown, before the race is live. Waiting does not count as
    // showing, so it survives until play starts, while a hint already on screen goes as soon as
    // play stops.
    if (live) cornerHint.Step(*player);
    else if (cornerHint.Showing()) cornerHint.Disarm();
    const bool burning = live && player->isOpenNit;
    speedLines.Step(dt, burning);
    nitroGauge.Step(dt, nitNumImg->FillAmount(), burning);
    if (isCountDown) {
        countDownNum -= dt;
        // The count ends below 1 and not at 0, since "Go!" takes the place of the last second. The
        // return leaves the tip's timer and the back key to the next frame.
        if (countDownNum < 1) {
            ShowTips("Go!");
            AudioMgr::Ins().PlayOnce("Start");
            if (RaceFlow::ins) RaceFlow::ins->StarPlay();
            isCountDown = false;
            return;
        }
        // True once per whole second. With countDownTimer at 4 the first frame falls just below 4
        // and shows "3", then "2" follows below 3 and "1" below 2.
        if (countDownNum < static_cast<float>(nowCountDownNum)) {
            --nowCountDownNum;
            AudioMgr::Ins().PlayOnce("Start");
            std::array<char, 16> digits{};
            char* end = std::to_chars(digits.data(), digits.data() + digits.size(), static_cast<int>(countDownNum)).ptr;
            ShowTips(std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
        }
    }
    if (openTips) {
        // Each ShowTips() resets this time, so a new tip gets its full stay even when it replaces
        // another.
        tipsTimerCount += dt;
        if (tipsTimerCount > tipsTimer) {
            openTips = false;
            myText->SetText("");
        }
    }

    engine::World& world = GetWorld();
    if (world.App().BackPressed()) {
        // With the overlay up or the race over there is nothing to resume:
        // the back key asks whether to quit.
        if (guideBtn->ActiveSelf() || UIMgr::ins->GetUI(UIType::ResultUI)) {
            world.Time().SetTimeScale(0);
            UIMgr::ins->OpenUI(UIType::LevelUI);
        } else {
            UIMgr::ins->OpenUI(UIType::PauseUI);
            // Stops game time for as long as the pause screen is up; ReadKeys() tests the same
            // scale and ignores the keys meanwhile.
            world.Time().SetTimeScale(0);
        }
    }
}

} // namespace game
