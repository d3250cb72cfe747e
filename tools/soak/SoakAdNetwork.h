#pragma once
// An ad network that always has an ad: every load fills, every full-screen
// ad is watched to the end and closed, and nothing of an ad object is kept
// once the game lets go of it. (The scripted network of the tests keeps a
// record of every ad object it ever made, which thousands of revive videos
// would show as growth that is not the game's.) Answers travel through the
// main-thread queue, as a real network's do.

#include "engine/adnet/AdNetwork.h"

#include <memory>

namespace engine {
class MainThreadQueue;
}

namespace soak {

class SoakAdNetwork final : public engine::AdNetwork {
public:
    explicit SoakAdNetwork(engine::MainThreadQueue& queue);
    ~SoakAdNetwork() override;

    void SetPauseOnBackground(bool) override {}
    void Initialize(std::string_view) override {}
    std::unique_ptr<engine::BannerView> CreateBanner(std::string adUnitId, engine::AdSize size, engine::AdPosition position) override;
    std::unique_ptr<engine::InterstitialAd> CreateInterstitial(std::string adUnitId) override;
    std::unique_ptr<engine::RewardedAd> CreateRewardedAd(std::string adUnitId) override;
    // Every show ends before the game hears of it.
    std::optional<engine::ShowingAd> Showing() const override { return std::nullopt; }

    // Rewarded videos played to the end, and ad objects the game still holds.
    int VideosWatched() const;
    int LiveAds() const;

private:
    class Backend;
    engine::MainThreadQueue& queue;
    std::shared_ptr<Backend> backend;
};

} // namespace soak
