#pragma once
// The ad manager: the game's one link to the advertising network. It starts
// the network, keeps one banner, one interstitial and one rewarded video
// loaded (a new one is made and loaded whenever one fails or has been
// used), shows them on request, and hands a watched video's reward to the
// screen that asked for it (GameMgr::admobIndex names that screen). It also
// answers the device's advertising identifier. It lives on a node of the
// start scene and registers itself in Ins when that node is created.
//
// The network is the World's engine::AdNetwork service; the app and ad unit
// identifiers come from its engine::AdSettings service (the defaults when
// there is none).

#include "game/data/AdIdProvider.h"
#include "game/ui/UIType.h"

#include "engine/adnet/AdTypes.h"
#include "engine/scene/Component.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class AdNetwork;
class BannerView;
class InterstitialAd;
class RewardedAd;
} // namespace engine

namespace game {

class GoogleMobileAdsMgr : public engine::Component, public AdIdProvider {
public:
    static inline GoogleMobileAdsMgr* Ins = nullptr;

    GoogleMobileAdsMgr();
    ~GoogleMobileAdsMgr() override;

    // None of them exists before Init; each is replaced on every reload.
    std::unique_ptr<engine::BannerView> bannerView;
    std::unique_ptr<engine::InterstitialAd> interstitial;
    std::unique_ptr<engine::RewardedAd> rewardedAd;

    // Starts the network and loads one ad of each kind; called once at
    // start-up. Throws when the World has no ad network.
    void Init();
    // Banner on or off screen; nothing before Init.
    void ShowBannerView();
    void HideBannerView();
    // Shows the ad when the network reports it loaded, else a tip.
    void ShowInterstitial();
    // Callers write GameMgr::admobIndex first.
    void ShowRewardedAd();
    // The device's advertising identifier, from the World's
    // AdvertisingIdSource. Throws when the device cannot give one (or the
    // World has no source); callers treat that like a failed lookup.
    std::string GetAdId() override;

    // (Re)create and load one ad kind.
    void RequestBanner();
    void RequestInterstitial();
    void CreateAndLoadRewardedAd();

    // The network's events.
    void HandleAdLoaded();
    void HandleAdFailedToLoad(const engine::AdError& error);
    void HandleAdOpened();
    void HandleAdClosed();
    void HandleAdLeftApplication();
    void HandleInterstitialLoaded();
    void HandleInterstitialFailedToLoad(const engine::AdError& error);
    void HandleInterstitialOpened();
    void HandleInterstitialClosed();
    void HandleInterstitialLeftApplication();
    void HandleRewardedAdLoaded();
    void HandleRewardedAdFailedToLoad(const engine::AdError& error);
    void HandleRewardedAdOpening();
    void HandleRewardedAdFailedToShow(const engine::AdError& error);
    void HandleUserEarnedReward(const engine::AdReward& reward);
    void HandleRewardedAdClosed();

    // The screen a routing code pays, or nothing for a code no screen uses.
    static std::optional<UIType> RewardScreen(int admobIndex);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    engine::AdNetwork& Network();

    engine::AdNetwork* network = nullptr;
    std::size_t stateSection = 0;
};

} // namespace game
