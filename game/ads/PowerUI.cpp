/*
 * Trades a watched video for energy. WatchVideo() turns away a full counter or an absent video,
 * subscribes to the service's reward event and only then shows the video. The event handler
 * unsubscribes itself and calls GetVideoReward(), which raises the counter and refreshes the
 * garage if it is open.
 */
#include "game/ads/PowerUI.h"

#include "game/ads/PanelSupport.h"
#include "game/ads/RewardedVideoService.h"
#include "game/data/Const.h"
#include "game/data/GarageRefresh.h"
#include "game/data/PlayerDate.h"

#include "engine/scene/Node.h"
#include "engine/world/World.h"

namespace game {
namespace {

RewardedVideoService* Service(const engine::World* world)
{
    return world ? world->FindService<RewardedVideoService>() : nullptr;
}

} // namespace

void PowerUI::Create()
{
    uiLayer = UILayer::Power;
    uiType = UIType::PowerUI;
    AddBtnClick("watchBtn", [this] { WatchVideo(); });
}

void PowerUI::OnDestroy() { StopListening(); }

void PowerUI::WatchVideo()
{
    // A full counter would waste the video.
    if (PlayerDate::ins && PlayerDate::ins->PhyNum() >= Const::phyMax) {
        panels::Tip("Energy is full");
        return;
    }
    RewardedVideoService* service = Service(FindWorld());
    if (!service || !service->IsRewardedVideoAvailable()) {
        panels::Tip("Video ads are not available");
        return;
    }
    // A video that ended without a reward leaves its listener subscribed. rewardListener holds a
    // single id, so the old one must go before it is overwritten.
    StopListening();
    rewardListener = service->onRewardedVideoRewarded.Subscribe([this](const std::string&) {
        StopListening();
        // A reward that arrives while the panel's node is inactive is not paid.
        if (GetNode().ActiveInHierarchy()) GetVideoReward();
    });
    service->ShowRewardedVideo();
}

void PowerUI::GetVideoReward()
{
    if (!PlayerDate::ins) return;
    PlayerDate::ins->SetPhyNum(PlayerDate::ins->PhyNum() + kVideoEnergy);
    if (GarageRefresh* garage = panels::OpenGarage()) garage->ResetPhyNumText();
}

void PowerUI::StopListening()
{
    if (rewardListener == 0) return;
    if (RewardedVideoService* service = Service(FindWorld())) service->onRewardedVideoRewarded.Unsubscribe(rewardListener);
    // Cleared even when the service is gone, so WaitsForVideo() turns false either way.
    rewardListener = 0;
}

} // namespace game
