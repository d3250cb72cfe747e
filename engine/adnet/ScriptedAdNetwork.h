#pragma once
// An ad network for tests: nothing happens until the test says so. Every
// ad object the game makes is recorded, oldest first, and stays readable
// after the game has dropped it; the test answers each load (Fill, Fail)
// and plays each show (EarnReward, Close, Click) by hand. Answers still
// travel through the main-thread queue, so the game hears them at the next
// drain (a World step), exactly as it would from a real network.

#include "engine/adnet/AdNetwork.h"
#include "engine/adnet/AdSlot.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class MainThreadQueue;

class ScriptedAdNetwork final : public AdNetwork {
public:
    class Backend;

    // One ad object the game made.
    class Ad {
    public:
        Ad(std::shared_ptr<AdSlot> slot, std::shared_ptr<Backend> backend);

        AdFormat Format() const { return slot->Format(); }
        const std::string& AdUnitId() const { return slot->AdUnitId(); }
        AdState State() const { return slot->State(); }
        // The game still holds it and has not destroyed it.
        bool Alive() const { return slot->Alive(); }
        bool Loading() const { return slot->State() == AdState::Loading; }
        bool Loaded() const { return slot->State() == AdState::Loaded; }
        bool Showing() const { return slot->State() == AdState::Showing; }
        // Banners: Show/Hide as the game last set it, and whether a loaded
        // banner is on screen.
        bool Visible() const { return slot->Visible(); }
        bool OnScreen() const { return slot->Alive() && slot->OnScreen(); }
        int Loads() const { return slot->LoadCount(); }
        int Shows() const { return slot->ShowCount(); }
        const AdRequest& LastRequest() const { return slot->LastRequest(); }
        AdSize Size() const { return slot->size; }
        AdPosition Position() const { return slot->position; }

        // Answer the load under way; false when no load is under way. A
        // loaded banner takes them too, as the outcome of its refresh.
        bool Fill();
        bool Fail(AdErrorCode code = AdErrorCode::NoFill, std::string message = "scripted failure");
        // While the ad shows: the video was watched to the end; the player
        // closed the ad; the player tapped it. False when it does not show
        // (Click: banners whenever they are on screen).
        bool EarnReward(AdReward reward = {"coins", 10});
        bool Close();
        bool Click();

    private:
        std::shared_ptr<AdSlot> slot;
        std::shared_ptr<Backend> backend;
    };

    // Answers go through the queue; with a World, its AdAnswerLog hears them
    // too (a session recording writes them down).
    explicit ScriptedAdNetwork(MainThreadQueue& queue);
    explicit ScriptedAdNetwork(World& world);
    ~ScriptedAdNetwork() override;

    void SetPauseOnBackground(bool pause) override { pauseOnBackground = pause; }
    void Initialize(std::string_view id) override;
    std::unique_ptr<BannerView> CreateBanner(std::string adUnitId, AdSize size, AdPosition position) override;
    std::unique_ptr<InterstitialAd> CreateInterstitial(std::string adUnitId) override;
    std::unique_ptr<RewardedAd> CreateRewardedAd(std::string adUnitId) override;
    std::optional<ShowingAd> Showing() const override;

    // The next show of a loaded full-screen ad fails with this code (the
    // ad stays loaded).
    void FailNextShow(AdErrorCode code = AdErrorCode::InternalError);

    // Every ad object made, oldest first.
    const std::vector<std::shared_ptr<Ad>>& Ads() const { return ads; }
    // The newest of a format, or null.
    Ad* Latest(AdFormat format) const;
    int Count(AdFormat format) const;

    int initializeCalls = 0;
    std::string appId;
    bool pauseOnBackground = false;

private:
    MainThreadQueue& queue;
    const World* answersTo = nullptr;
    std::shared_ptr<Backend> backend;
    std::vector<std::shared_ptr<Ad>> ads;
};

} // namespace engine
