/*
 * Serves ads without a network behind them. Each Create function builds a slot on the main-thread
 * queue and the one shared backend, counts it as live and wraps it in the engine's ad object. The
 * backend answers a load or a show by calling the slot's own functions right away, and it keeps
 * the counts that the network reports.
 */
#include "SoakAdNetwork.h"

#include "engine/adnet/AdSlot.h"
#include "engine/adnet/BannerView.h"
#include "engine/adnet/InterstitialAd.h"
#include "engine/adnet/RewardedAd.h"

#include <utility>

namespace soak {

class SoakAdNetwork::Backend final : public engine::AdBackend {
public:
    void Load(engine::AdSlot& slot) override { slot.DeliverLoaded(); }
    void Show(engine::AdSlot& slot) override
    {
        // Opening, the reward, closing: delivered in this order at the next
        // drain of the queue.
        slot.BeginShow();
        if (slot.Format() == engine::AdFormat::Rewarded) {
            slot.DeliverReward({"coins", 10});
            // Banners and interstitials do not come here, so the count holds rewarded videos
            // alone.
            ++videos;
        }
        slot.EndShow();
    }
    void Refresh(engine::AdSlot&) override {}
    void Released(engine::AdSlot&) override { --live; }

    int videos = 0;
    // Raised by the Create functions, lowered by Released(): three ads made and two released leave
    // 1.
    int live = 0;
};

SoakAdNetwork::SoakAdNetwork(engine::MainThreadQueue& q) : queue(q), backend(std::make_shared<Backend>()) {}

SoakAdNetwork::~SoakAdNetwork() = default;

std::unique_ptr<engine::BannerView> SoakAdNetwork::CreateBanner(std::string adUnitId, engine::AdSize size, engine::AdPosition position)
{
    auto slot = std::make_shared<engine::AdSlot>(engine::AdFormat::Banner, std::move(adUnitId), queue, backend);
    slot->size = size;
    slot->position = position;
    ++backend->live;
    return engine::MakeBannerView(std::move(slot));
}

std::unique_ptr<engine::InterstitialAd> SoakAdNetwork::CreateInterstitial(std::string adUnitId)
{
    ++backend->live;
    return engine::MakeInterstitialAd(std::make_shared<engine::AdSlot>(engine::AdFormat::Interstitial, std::move(adUnitId), queue, backend));
}

std::unique_ptr<engine::RewardedAd> SoakAdNetwork::CreateRewardedAd(std::string adUnitId)
{
    ++backend->live;
    return engine::MakeRewardedAd(std::make_shared<engine::AdSlot>(engine::AdFormat::Rewarded, std::move(adUnitId), queue, backend));
}

int SoakAdNetwork::VideosWatched() const { return backend->videos; }
int SoakAdNetwork::LiveAds() const { return backend->live; }

} // namespace soak
