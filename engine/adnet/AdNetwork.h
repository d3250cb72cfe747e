#pragma once
// The advertising SDK as the game sees it: started once with the app's
// identifier, then a factory of ad objects by ad unit identifier. One per
// World, as a service; the ad objects it makes may outlive it (they then do
// nothing).
//
// Implementations: SimulatedAdNetwork (the desktop: test ads drawn by the
// game's UI) and ScriptedAdNetwork (tests decide every outcome).

#include "engine/adnet/AdTypes.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class BannerView;
class InterstitialAd;
class RewardedAd;

// A full-screen ad on screen, as far as the network can tell.
struct ShowingAd {
    AdFormat format = AdFormat::Interstitial;
    // Until a video has been watched to the end; 0 for interstitials.
    float secondsLeft = 0;
    bool rewardEarned = false;
};

class AdNetwork {
public:
    virtual ~AdNetwork() = default;

    // Whether the game is paused while a full-screen ad covers it; only some
    // platforms honour it.
    virtual void SetPauseOnBackground(bool pause) = 0;
    virtual void Initialize(std::string_view appId) = 0;

    virtual std::unique_ptr<BannerView> CreateBanner(std::string adUnitId, AdSize size, AdPosition position) = 0;
    virtual std::unique_ptr<InterstitialAd> CreateInterstitial(std::string adUnitId) = 0;
    virtual std::unique_ptr<RewardedAd> CreateRewardedAd(std::string adUnitId) = 0;

    virtual std::optional<ShowingAd> Showing() const = 0;
};

} // namespace engine
