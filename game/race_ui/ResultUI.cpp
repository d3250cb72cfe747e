/*
 * Shows the outcome of a race and handles what the player does next. Show passes the win flag to
 * ShowResult, which reads the stage number and fills either the success or the failure panel. A
 * win is paid as soon as it is shown, so the buttons only leave the screen or ask for the video;
 * GetVideoReward later adds the same amount again. The stage number, the award and the doubled
 * flag stay in members between those calls.
 */
#include "game/race_ui/ResultUI.h"

#include "game/ads/GoogleMobileAdsMgr.h"
#include "game/data/CfgMgr.h"
#include "game/data/FuncExtend.h"
#include "game/data/PlayerDate.h"
#include "game/ui/FlyPictures.h"
#include "game/race_ui/ScreenParts.h"
#include "game/track/StageRows.h"
#include "game/ui/RaceFlow.h"
#include "game/ui/UIMgr.h"

#include "engine/core/Log.h"
#include "engine/gui/Button.h"
#include "engine/gui/Text.h"
#include "engine/scene/Node.h"
#include "engine/world/World.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace game {

using screen_parts::Depth;

namespace {

constexpr const char* kHint = "Better cars will do better at corners!";
constexpr const char* kDoubleLabel = "Double it";
constexpr const char* kDoubledLabel = "Doubled!";
// Shown when the stored stage is exactly one past the table: with 30 rows, winning stage 30 stores
// 31 and shows it, while a later win that stores 32 does not.
constexpr const char* kAllStagesWon = "Every stage won! The hardest tracks come round again";

} // namespace

void ResultUI::Create()
{
    uiLayer = UILayer::Result;
    uiType = UIType::ResultUI;
    auto text = [this](const char* name) {
        return &screen_parts::Require<engine::Text>(*this, name, Depth::Any, "ResultUI::Create()", "text");
    };
    goldText = text("coinText");
    diaText = text("diaText");
    customText = text("Text1");
    desSFText = text("Text2");
    desText = text("Text3");
    awardText = text("awardText");
    panFailTf = &screen_parts::RequireNode(*this, "panelFail", Depth::Any, "ResultUI::Create()");
    panSucTf = &screen_parts::RequireNode(*this, "panelSuc", Depth::Any, "ResultUI::Create()");
    watchBtn = &screen_parts::Require<engine::Button>(*this, "watchBtn", Depth::Any, "ResultUI::Create()", "button");
    watchText = watchBtn->GetNode().GetComponentInChildren<engine::Text>();
    if (!watchText) throw std::runtime_error("ResultUI::Create(): child \"watchBtn\" of template \"Prefab/UI/" + GetNode().Name() + "\" has no label text");
    // The flight's parts are optional, unlike those above: a template without them leaves null
    // handles, and FlyAward then does nothing.
    if (engine::Node* fly = FindTf(GetNode(), "diaFly")) diaFly = &FuncExtend::AddMissingComponent<FlyPictures>(*fly);
    if (engine::Node* award = FindTf(*panSucTf, "award")) awardIcon = FindTf(*award, "icon");
    if (engine::Node* box = FindTf(GetNode(), "diaBox")) diaIcon = FindTf(*box, "icon");
    AddBtnClick("backBtn", [this] { BackMainUI(); });
    AddBtnClick("getBtn", [this] { GetAward(); });
    AddBtnClick("watchBtn", [this] { WatchVideo(); });
    AddBtnClick("nextBtn", [this] { NextGame(); });
}

void ResultUI::Show(const UIArgs& args)
{
    // A missing or differently typed first argument is refused, so a result is never guessed.
    const bool* won = UIArg<bool>(args, 0);
    if (!won) throw std::invalid_argument("ResultUI::Show(): the first argument must be a bool (true for a win)");
    ShowResult(*won);
}

void ResultUI::ShowResult(bool b)
{
    // After a win this is already the next stage, after a loss it is the stage just failed; code
    // that uses the number has to allow for that.
    nowCustomId = PlayerDate::ins->RoadId();
    if (b) Succeed();
    else Faild();
}

// Pays on every call, so it must run once per win.
void ResultUI::Succeed()
{
    PlayerDate& player = *PlayerDate::ins;
    panFailTf->SetActive(false);
    panSucTf->SetActive(true);
    goldText->SetText(FuncExtend::GetFormatCoin(player.Gold(), 0));

    // The win has already moved the stage on, so the award is the next
    // stage's row: past the table, the row that stage will race.
    const int rows = static_cast<int>(CfgMgr::Ins().GetCfg("road_new").Count());
    // The last stage of the table won for the first time: from here on
    // the stage numbers go on over the hardest tracks again.
    if (nowCustomId - 1 == rows && UIMgr::ins) UIMgr::ins->ShowTips(kAllStagesWon);

    // Steps back to the stage just won: a stored 6 reads "Stage 5".
    customText->SetText("Stage " + std::to_string(nowCustomId - 1));
    // Kept in the member because GetVideoReward pays this same amount again.
    awardDia = StageWinReward(nowCustomId);
    awardText->SetText("x " + std::to_string(awardDia));
    player.SetDiamond(player.Diamond() + awardDia);
    // The award has just been added to the diamonds, so none is left due; keep the two calls
    // together.
    player.SetWinAwardDue(0);
    diaText->SetText(player.Diamond().ToString());
    FlyAward();
    desSFText->SetText("Win");
    desText->SetText(kHint);
    SetVideoRewarded(false);
}

// Flag, button and label change together here, so the button cannot offer a video that WatchVideo
// would refuse. Each win resets them through Succeed.
void ResultUI::SetVideoRewarded(bool rewarded)
{
    videoRewarded = rewarded;
    watchBtn->interactable = !rewarded;
    watchText->SetText(rewarded ? kDoubledLabel : kDoubleLabel);
}

void ResultUI::Faild()
{
    panFailTf->SetActive(true);
    panSucTf->SetActive(false);
    // Pictures from an earlier win may still be in flight when a loss is shown.
    if (diaFly) diaFly->Stop();
    customText->SetText("Stage" + std::to_string(nowCustomId));
    desSFText->SetText("Failed");
    desText->SetText(kHint);
}

void ResultUI::WatchVideo()
{
    if (!RaceFlow::ins || !GoogleMobileAdsMgr::Ins) {
        engine::log::Error("ResultUI::WatchVideo(): the start scene has no GameMgr or GoogleMobileAdsMgr");
        return;
    }
    if (videoRewarded) return;
    // Marks the reward as this screen's, where ReviveUI sets 2; it has to be set before the ad is
    // requested.
    RaceFlow::ins->admobIndex = 1;
    GoogleMobileAdsMgr::Ins->ShowRewardedAd();
}

void ResultUI::GetVideoReward()
{
    // Drops a second reward for the same win, and one that arrives while the failure panel is up,
    // when awardDia still holds an older win's amount.
    if (videoRewarded || !panSucTf->ActiveSelf()) return;
    PlayerDate& player = *PlayerDate::ins;
    player.SetDiamond(player.Diamond() + awardDia);
    // The text shows the total of both payments: an award of 20 adds 20 more here and reads "x
    // 40".
    awardText->SetText("x " + std::to_string(2 * awardDia));
    diaText->SetText(player.Diamond().ToString());
    FlyAward();
    SetVideoRewarded(true);
}

void ResultUI::FlyAward()
{
    // Only decoration: the diamonds are already added and the counter text set before the flight
    // starts.
    if (diaFly && awardIcon && diaIcon && awardDia > 0) diaFly->Launch(*awardIcon, *diaIcon, awardDia);
}

void ResultUI::BackMainUI()
{
    if (RaceFlow::ins) RaceFlow::ins->CloseGame();
    Close();
}

// Nothing is paid here, since Succeed has already added the award.
void ResultUI::GetAward() { BackMainUI(); }

void ResultUI::NextGame()
{
    if (RaceFlow::ins) {
        // The old race is torn down before the new one starts; swapped, CloseGame would hit the
        // race just started.
        RaceFlow::ins->CloseGame();
        RaceFlow::ins->StartGame(PlayerDate::ins->CarModelId());
    }
    // Uses the number read when the result was shown, so the ad follows wins of stages 2, 5 and 8
    // but losses of stages 3, 6 and 9.
    if (nowCustomId % 3 == 0 && GoogleMobileAdsMgr::Ins) GoogleMobileAdsMgr::Ins->ShowInterstitial();
    Close();
}

void ResultUI::Update(float)
{
    if (GetWorld().App().BackPressed()) UIMgr::ins->OpenUI(UIType::LevelUI);
}

} // namespace game
