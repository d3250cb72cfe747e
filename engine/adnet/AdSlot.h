#pragma once
// The machinery behind the ad objects that the networks of this module hand
// out. An AdSlot is one ad object's state (format, unit, load and show
// state, visibility, counts) shared between the object the game holds and
// the network that serves it; the network is an AdBackend that decides how
// loads end and what a show does, and reports back through the slot's
// Deliver calls. Every Deliver posts to the main-thread queue; what is
// delivered after its object has gone, or that belongs to a load that has
// since been replaced, is dropped.

#include "engine/adnet/AdTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class AdSlot;
class BannerView;
class InterstitialAd;
class MainThreadQueue;
class RewardedAd;
class World;

class AdBackend {
public:
    virtual ~AdBackend() = default;
    // A load started (the slot is Loading); answer with DeliverLoaded or
    // DeliverFailedToLoad.
    virtual void Load(AdSlot& slot) = 0;
    // A loaded full-screen ad is asked to show: BeginShow and later EndShow,
    // or DeliverFailedToShow.
    virtual void Show(AdSlot& slot) = 0;
    // A banner's visibility or load state changed.
    virtual void Refresh(AdSlot& slot) = 0;
    // The object is gone or destroyed; the slot gets no further calls.
    virtual void Released(AdSlot& slot) = 0;
};

enum class AdState { Idle, Loading, Loaded, Showing, Used, Destroyed };

class AdSlot {
public:
    // answersTo: the World whose AdAnswerLog hears this slot's answers
    // (null: nobody does).
    AdSlot(AdFormat format, std::string adUnitId, MainThreadQueue& queue, std::shared_ptr<AdBackend> backend,
           const World* answersTo = nullptr);
    ~AdSlot();
    AdSlot(const AdSlot&) = delete;
    AdSlot& operator=(const AdSlot&) = delete;

    AdFormat Format() const { return format; }
    const std::string& AdUnitId() const { return adUnitId; }
    AdState State() const { return state; }
    // Banners: Show/Hide; visible from creation.
    bool Visible() const { return visible; }
    bool OnScreen() const { return visible && state == AdState::Loaded; }
    // The object the game holds still exists and has not been destroyed.
    bool Alive() const { return state != AdState::Destroyed; }
    int LoadCount() const { return loadCount; }
    int ShowCount() const { return showCount; }
    const AdRequest& LastRequest() const { return lastRequest; }
    AdSize size;
    AdPosition position = AdPosition::Bottom;

    // The backend's answers. Loads: for the load under way when called (a
    // loaded banner also takes them, as the outcome of a refresh).
    void DeliverLoaded();
    void DeliverFailedToLoad(AdError error);
    // Full-screen ads: the ad is now on screen (Opening follows).
    void BeginShow();
    void DeliverFailedToShow(AdError error);
    void DeliverReward(AdReward reward);
    // The ad left the screen (Closed follows); the object is used up.
    void EndShow();
    void DeliverClicked();

    // Called by the ad objects.
    void Attach(BannerView* banner);
    void Attach(InterstitialAd* interstitial);
    void Attach(RewardedAd* rewarded);
    void StartLoad(const AdRequest& request);
    void AskShow();
    void SetVisible(bool value);
    void Release();

private:
    // event and error: what the World's AdAnswerLog hears when it runs.
    template <typename Fn>
    void Post(std::string_view event, const AdError* error, Fn fn);
    bool Answerable() const;

    const AdFormat format;
    const std::string adUnitId;
    MainThreadQueue& queue;
    std::shared_ptr<AdBackend> backend;
    const World* answersTo;
    BannerView* banner = nullptr;
    InterstitialAd* interstitial = nullptr;
    RewardedAd* rewarded = nullptr;
    AdState state = AdState::Idle;
    bool visible = true;
    int loadCount = 0;
    int showCount = 0;
    // Which load a posted answer belongs to.
    std::uint64_t loadGeneration = 0;
    AdRequest lastRequest;
    // Posted events hold a weak reference; it ends when the object goes.
    std::shared_ptr<int> token = std::make_shared<int>(0);
};

// The ad objects over a slot made by a backend.
std::unique_ptr<BannerView> MakeBannerView(std::shared_ptr<AdSlot> slot);
std::unique_ptr<InterstitialAd> MakeInterstitialAd(std::shared_ptr<AdSlot> slot);
std::unique_ptr<RewardedAd> MakeRewardedAd(std::shared_ptr<AdSlot> slot);

} // namespace engine
