/*
 * Pays out the free coins balance, once through "reBtn" or five times over after a rewarded video.
 * Both ways end in Pay, which empties the balance and closes the panel. For the video, WatchVideo
 * subscribes a listener and then starts the showing. A rewardListener other than zero marks that
 * subscription, which ends with the reward, a new request or the panel's destruction.
 */
#include "game/ads/GetCoinsUI.h"

#include "game/ads/PanelSupport.h"
#include "game/ads/RewardedVideoService.h"
#include "game/data/FuncExtend.h"
#include "game/data/GarageRefresh.h"
#include "game/data/PlayerDate.h"

#include "engine/gui/Text.h"
#include "engine/scene/Node.h"
#include "engine/world/World.h"

#include <stdexcept>

namespace game {
namespace {

// Null without a world or without the service; callers check for both at once.
RewardedVideoService* Service(const engine::World* world)
{
    return world ? world->FindService<RewardedVideoService>() : nullptr;
}

// A missing player counts as an empty balance, so code past this check may use PlayerDate::ins
// directly.
bool NothingToGet() { return !PlayerDate::ins || PlayerDate::ins->VideoGetGold() <= 0; }

} // namespace

void GetCoinsUI::Create()
{
    uiLayer = UILayer::GetCoins;
    uiType = UIType::GetCoinsUI;
    AddBtnClick("reBtn", [this] { GetCoins(); });
    AddBtnClick("watchBtn", [this] { WatchVideo(); });
    AddBtnClick("CloseBtn", [this] { Close(); });
    engine::Node* gold = FindTf(GetNode(), "goldText");
    goldText = gold ? gold->GetComponent<engine::Text>() : nullptr;
    // Show writes to goldText unchecked, so a template without it is refused here.
    if (!goldText) throw std::runtime_error("GetCoinsUI::Create(): template \"Prefab/UI/" + GetNode().Name() + "\" has no text \"goldText\"");
}

void GetCoinsUI::Show(const UIArgs&)
{
    if (PlayerDate::ins) goldText->SetText(FuncExtend::GetFormatCoin(PlayerDate::ins->VideoGetGold(), 0));
}

void GetCoinsUI::OnDestroy() { StopListening(); }

void GetCoinsUI::GetCoins() { Pay(1); }

void GetCoinsUI::WatchVideo()
{
    if (NothingToGet()) {
        panels::Tip("No Gold Coins Can Get");
        return;
    }
    RewardedVideoService* service = Service(FindWorld());
    if (!service || !service->IsRewardedVideoAvailable()) {
        panels::Tip("Video ads are not available");
        return;
    }
    // A video closed early leaves its listener behind; one listener only,
    // or the next reward would pay twice.
    StopListening();
    // Subscribed before the video is started, so that a reward cannot arrive unheard.
    rewardListener = service->onRewardedVideoRewarded.Subscribe([this](const std::string& placement) {
        WatchVideoReward(placement);
    });
    service->ShowRewardedVideo();
}

void GetCoinsUI::WatchVideoReward(const std::string&)
{
    // Dropped first, so this listener hears one reward at most, even when the hidden panel below
    // ignores it. The balance then stays for a later claim.
    StopListening();
    // The reward belongs to the showing that asked for it.
    if (!GetNode().ActiveInHierarchy()) return;
    GetVideoReward();
}

void GetCoinsUI::GetVideoReward() { Pay(5); }

void GetCoinsUI::Pay(int times)
{
    if (NothingToGet()) {
        panels::Tip("No Gold Coins Can Get");
        return;
    }
    panels::Tip("Get Gold Coins");
    PlayerDate& p = *PlayerDate::ins;
    // The balance is read here and must be cleared only afterwards. With 120 set aside, the video
    // adds 600 and the plain claim 120.
    p.AddGold(p.VideoGetGold() * times);
    p.SetVideoGetGold(0);
    if (GarageRefresh* garage = panels::OpenGarage()) {
        garage->ResetCoinNum();
        garage->ResetVideoGoldText(false);
        garage->ShowFlyGold(true);
    }
    Close();
}

void GetCoinsUI::StopListening()
{
    // Zero means no subscription, so repeated calls do nothing.
    if (rewardListener == 0) return;
    if (RewardedVideoService* service = Service(FindWorld())) service->onRewardedVideoRewarded.Unsubscribe(rewardListener);
    rewardListener = 0;
}

} // namespace game
