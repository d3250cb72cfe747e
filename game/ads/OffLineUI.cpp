/*
 * Pays the gold earned while the game was closed, multiplied by the way the player leaves the
 * panel: 200 gold becomes 600 with the claim button, 1000 after a video and stays 200 on a plain
 * close. Each way runs through Close, and isGetAward tells it whether a bonus has already been
 * paid.
 */
#include "game/ads/OffLineUI.h"

#include "game/ads/GoogleMobileAdsMgr.h"
#include "game/ads/PanelSupport.h"
#include "game/data/FuncExtend.h"
#include "game/data/GarageRefresh.h"
#include "game/data/PlayerDate.h"
#include "game/ui/RaceFlow.h"

#include "engine/gui/Text.h"
#include "engine/scene/Node.h"

namespace game {

void OffLineUI::Create()
{
    uiLayer = UILayer::OffLine;
    uiType = UIType::OffLineUI;
    if (auto* n = FindTf(GetNode(), "goldText")) goldText = n->GetComponent<engine::Text>();
    AddBtnClick("watchBtn", [this] { WatchVideo(); });
    AddBtnClick("getBtn", [this] { GetReward(); });
    AddBtnClick("CloseBtn", [this] { Close(); });
}

void OffLineUI::Show(const UIArgs&)
{
    shownGold = PlayerDate::ins ? PlayerDate::ins->OffLineGetGold() : engine::Decimal{};
    if (goldText) goldText->SetText(FuncExtend::GetFormatCoin(shownGold, 0));
    // Cleared at each opening, or a plain close would skip its payment.
    isGetAward = false;
}

void OffLineUI::Pay(int times)
{
    PlayerDate& p = *PlayerDate::ins;
    p.AddGold(p.OffLineGetGold() * times);
    // Emptied after the payment, so the same gold cannot be paid again.
    p.SetOffLineGetGold(0);
}

void OffLineUI::GetReward()
{
    // Set before Close runs, which would otherwise go on to pay the plain amount.
    isGetAward = true;
    Pay(3);
    Close();
}

void OffLineUI::WatchVideo()
{
    if (RaceFlow::ins) RaceFlow::ins->admobIndex = 4;
    if (GoogleMobileAdsMgr::Ins) GoogleMobileAdsMgr::Ins->ShowRewardedAd();
}

void OffLineUI::GetVideoReward()
{
    isGetAward = true;
    Pay(5);
    Close();
}

void OffLineUI::Close()
{
    if (!isGetAward && PlayerDate::ins) Pay(1);
    // The garage is refreshed after the payment, so its counter can show the new gold.
    if (GarageRefresh* garage = panels::OpenGarage()) {
        garage->ShowFlyGold(true);
        garage->ResetCoinNum();
    }
    UIBase::Close();
}

} // namespace game
