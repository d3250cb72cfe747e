/*
 * Plays an ad network by hand: loads and shows stay open until a test ends them through the
 * recorded Ad handles. Each Create call makes one slot and shares it between the game's object and
 * an Ad in the ads list, while a single Backend tracks which full-screen ad is showing. The Ad
 * calls check the slot's state, return false when the step does not apply, and otherwise pass it
 * to the slot, which queues the events.
 */
#include "engine/adnet/ScriptedAdNetwork.h"

#include "engine/adnet/BannerView.h"
#include "engine/adnet/InterstitialAd.h"
#include "engine/adnet/RewardedAd.h"
#include "engine/world/World.h"

#include <utility>

namespace engine {

class ScriptedAdNetwork::Backend final : public AdBackend {
public:
    void Load(AdSlot&) override {}
    void Show(AdSlot& slot) override
    {
        // AskShow passes on loaded ads only, so a scripted failure is not spent on a show refused
        // earlier. It is used once, and is tested ahead of the check for another ad.
        if (failNextShow) {
            const AdErrorCode code = *failNextShow;
            failNextShow.reset();
            slot.DeliverFailedToShow({code, "scripted show failure"});
            return;
        }
        if (showing) {
            slot.DeliverFailedToShow({AdErrorCode::AnotherAdShowing, "another full-screen ad is on screen"});
            return;
        }
        showing = &slot;
        rewardEarned = false;
        slot.BeginShow();
    }
    void Refresh(AdSlot&) override {}
    void Released(AdSlot& slot) override
    {
        // Without this, an ad dropped in the middle of its show would go on blocking later shows.
        if (showing == &slot) showing = nullptr;
    }

    AdSlot* showing = nullptr;
    bool rewardEarned = false;
    std::optional<AdErrorCode> failNextShow;
};

ScriptedAdNetwork::Ad::Ad(std::shared_ptr<AdSlot> s, std::shared_ptr<Backend> b) : slot(std::move(s)), backend(std::move(b)) {}

namespace {

// Fill leaves the state at Loading until the queue runs, so Fill and then Fail can both return
// true; for a full-screen ad, the one that runs first decides the load.
bool Answerable(const ScriptedAdNetwork::Ad& ad)
{
    return ad.Loading() || (ad.Format() == AdFormat::Banner && ad.Loaded());
}

} // namespace

bool ScriptedAdNetwork::Ad::Fill()
{
    if (!Answerable(*this)) return false;
    slot->DeliverLoaded();
    return true;
}

bool ScriptedAdNetwork::Ad::Fail(AdErrorCode code, std::string message)
{
    if (!Answerable(*this)) return false;
    slot->DeliverFailedToLoad({code, std::move(message)});
    return true;
}

bool ScriptedAdNetwork::Ad::EarnReward(AdReward reward)
{
    if (!Showing() || Format() != AdFormat::Rewarded) return false;
    // Set at once, so Showing reports it before the reward event is delivered. Earning does not
    // end the show; Close does.
    backend->rewardEarned = true;
    slot->DeliverReward(std::move(reward));
    return true;
}

bool ScriptedAdNetwork::Ad::Close()
{
    if (!Showing()) return false;
    // Cleared at once, so another ad can show before the closed event has been delivered.
    backend->showing = nullptr;
    slot->EndShow();
    return true;
}

bool ScriptedAdNetwork::Ad::Click()
{
    const bool clickable = Format() == AdFormat::Banner ? OnScreen() : Showing();
    if (!clickable) return false;
    slot->DeliverClicked();
    return true;
}

ScriptedAdNetwork::ScriptedAdNetwork(MainThreadQueue& q) : queue(q), backend(std::make_shared<Backend>()) {}

ScriptedAdNetwork::ScriptedAdNetwork(World& world)
    : queue(world.MainQueue()), answersTo(&world), backend(std::make_shared<Backend>())
{
}

ScriptedAdNetwork::~ScriptedAdNetwork() = default;

void ScriptedAdNetwork::Initialize(std::string_view id)
{
    ++initializeCalls;
    appId = std::string(id);
}

std::unique_ptr<BannerView> ScriptedAdNetwork::CreateBanner(std::string adUnitId, AdSize size, AdPosition position)
{
    auto slot = std::make_shared<AdSlot>(AdFormat::Banner, std::move(adUnitId), queue, backend, answersTo);
    slot->size = size;
    slot->position = position;
    // The record takes its copy before slot is moved into the game's object, and that share keeps
    // it readable after the game drops the object.
    ads.push_back(std::make_shared<Ad>(slot, backend));
    return MakeBannerView(std::move(slot));
}

std::unique_ptr<InterstitialAd> ScriptedAdNetwork::CreateInterstitial(std::string adUnitId)
{
    auto slot = std::make_shared<AdSlot>(AdFormat::Interstitial, std::move(adUnitId), queue, backend, answersTo);
    ads.push_back(std::make_shared<Ad>(slot, backend));
    return MakeInterstitialAd(std::move(slot));
}

std::unique_ptr<RewardedAd> ScriptedAdNetwork::CreateRewardedAd(std::string adUnitId)
{
    auto slot = std::make_shared<AdSlot>(AdFormat::Rewarded, std::move(adUnitId), queue, backend, answersTo);
    ads.push_back(std::make_shared<Ad>(slot, backend));
    return MakeRewardedAd(std::move(slot));
}

std::optional<ShowingAd> ScriptedAdNetwork::Showing() const
{
    if (!backend->showing) return std::nullopt;
    return ShowingAd{backend->showing->Format(), 0, backend->rewardEarned};
}

void ScriptedAdNetwork::FailNextShow(AdErrorCode code) { backend->failNextShow = code; }

// Destroyed ads are found too, since records are never removed; the pointer therefore stays good
// as long as the network lives.
ScriptedAdNetwork::Ad* ScriptedAdNetwork::Latest(AdFormat format) const
{
    for (auto it = ads.rbegin(); it != ads.rend(); ++it)
        if ((*it)->Format() == format) return it->get();
    return nullptr;
}

int ScriptedAdNetwork::Count(AdFormat format) const
{
    int n = 0;
    for (const auto& ad : ads) n += ad->Format() == format;
    return n;
}

} // namespace engine
