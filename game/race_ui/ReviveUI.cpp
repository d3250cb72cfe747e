/*
 * Runs the timed revive offer as a countdown in Update. Show resets the countdown, and Update
 * draws the ring, announces each second and ends the offer when time runs out. The offer has two
 * ends: OverGame opens the failure result, and GetVideoReward resumes the race; both close the
 * screen.
 */
#include "game/race_ui/ReviveUI.h"

#include "game/ads/GoogleMobileAdsMgr.h"
#include "game/race_ui/ScreenParts.h"
#include "game/ui/AudioMgr.h"
#include "game/ui/RaceFlow.h"
#include "game/ui/UIMgr.h"

#include "engine/core/Log.h"
#include "engine/gui/Text.h"
#include "engine/gui/UiImage.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace game {

using screen_parts::Depth;

void ReviveUI::Create()
{
    uiLayer = UILayer::Revive;
    uiType = UIType::ReviveUI;
    tipText = &screen_parts::Require<engine::Text>(*this, "tipText", Depth::Direct, "ReviveUI::Create()", "text");
    cloBtn = &screen_parts::RequireNode(*this, "CloseBtn", Depth::Any, "ReviveUI::Create()");
    if (engine::Node* ring = FindTf(GetNode(), "ring")) ringImg = ring->GetComponent<engine::UiImage>();
    AddBtnClick("revBtn", [this] { WatchVideo(); });
    AddBtnClick("CloseBtn", [this] { OverGame(); });
}

void ReviveUI::Show(const UIArgs&)
{
    isCountDown = true;
    nowCountDownNum = countDownTimer;
    countDownNum = static_cast<float>(countDownTimer);
    // A closed screen keeps its last line; the new offer starts clean.
    tipText->SetText("");
    openTips = false;
    if (ringImg) ringImg->SetFillAmount(1);
}

void ReviveUI::Update(float dt)
{
    if (isCountDown) {
        countDownNum -= dt;
        // The last second is not part of the offer, so the ring maps 4 to 1 onto full to empty:
        // 2.5 left gives 0.5. The max keeps a start value of 1 from dividing by zero.
        if (ringImg) ringImg->SetFillAmount((countDownNum - 1) / static_cast<float>(std::max(1, countDownTimer - 1)));
        if (countDownNum < 1) {
            ShowTips("Over!");
            OverGame();
            isCountDown = false;
            // Skips the tip timer below, so "Over!" is not cleared in this frame.
            return;
        }
        // Starting at 4, the first frame falls below 4 and shows "3"; passing 3 and 2 shows "2"
        // and "1", and passing 1 ends the offer above.
        if (countDownNum < static_cast<float>(nowCountDownNum)) {
            --nowCountDownNum;
            AudioMgr::Ins().PlayOnce("Start");
            std::array<char, 16> digits{};
            auto end = std::to_chars(digits.data(), digits.data() + digits.size(), static_cast<int>(countDownNum)).ptr;
            ShowTips(std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
        }
    }
    if (openTips) {
        tipsTimerCount += dt;
        if (tipsTimerCount > tipsTimer) {
            openTips = false;
            tipText->SetText("");
        }
    }
}

void ReviveUI::ShowTips(std::string_view tips)
{
    tipText->SetText(tips);
    // Restarting the timer keeps an older tip's elapsed time from cutting the new one short.
    tipsTimerCount = 0;
    openTips = true;
}

void ReviveUI::WatchVideo()
{
    if (!RaceFlow::ins || !GoogleMobileAdsMgr::Ins) {
        engine::log::Error("ReviveUI::WatchVideo(): the start scene has no GameMgr or GoogleMobileAdsMgr");
        return;
    }
    // Tells this screen's reward from ResultUI's, which sets 1; set before the ad is requested.
    RaceFlow::ins->admobIndex = 2;
    // Without a ready video the manager shows its tip and the countdown runs on.
    GoogleMobileAdsMgr::Ins->ShowRewardedAd();
}

void ReviveUI::OverGame()
{
    // Must be passed as a bool, because ResultUI::Show throws on any other type.
    UIMgr::ins->OpenUI(UIType::ResultUI, {std::any(false)});
    Close();
}

void ReviveUI::GetVideoReward()
{
    // Stops the countdown first, so Update cannot run into OverGame once the race has resumed.
    isCountDown = false;
    if (RaceFlow::ins) RaceFlow::ins->ReGame();
    Close();
}

} // namespace game
