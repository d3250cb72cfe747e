/*
 * Turns ad requests from slots into timed answers, and runs the one full-screen ad there can be at
 * a time. The facade passes its calls to Core, which also serves as the backend handed to the
 * slots it makes. Load queues an entry that Step counts down and delivers; Show freezes game time
 * until StopShowing restores it; Refresh makes, shows or hides a banner strip. Slots are held by
 * bare address, so Released must come before a slot goes away, and after Shutdown new loads and
 * refreshes are ignored.
 */
#include "engine/adnet/SimulatedAdNetwork.h"

#include "engine/adnet/AdSlot.h"
#include "engine/adnet/BannerView.h"
#include "engine/adnet/InterstitialAd.h"
#include "engine/adnet/RewardedAd.h"
#include "engine/adnet/TestAdScreen.h"
#include "engine/adnet/TestBannerStrip.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/world/World.h"

#include <algorithm>
#include <array>
#include <deque>

namespace engine {
namespace {

// The format's value is its position in scripts and loadRequests, which have three entries each,
// so another format needs both arrays to grow.
std::size_t Index(AdFormat format) { return static_cast<std::size_t>(format); }

} // namespace

// Has to be owned by a shared_ptr, since NewSlot calls shared_from_this().
class SimulatedAdNetwork::Core final : public AdBackend, public FrameSystem, public std::enable_shared_from_this<Core> {
public:
    // settings is declared before rng, so the seed is read from the member that has already been
    // filled. The screen's callbacks capture this, which ties them to Core's address.
    Core(World& w, AdSettings s)
        : world(w), settings(std::move(s)), rng(settings.seed),
          screen(w, TestAdScreen::Actions{[this] { CloseShowing(); }, [this] { ClickShowing(); }})
    {
        loads.reserve(8);
    }

    // The facade is going: nothing more is drawn or answered.
    void Shutdown()
    {
        // StopShowing and not CloseShowing: the game gets its time scale back, but the slot is not
        // told that its show ended.
        if (showing) StopShowing();
        // Loads still waiting are dropped without an answer.
        loads.clear();
        banners.clear();
        shutDown = true;
    }

    std::shared_ptr<AdSlot> NewSlot(AdFormat format, std::string unit)
    {
        return std::make_shared<AdSlot>(format, std::move(unit), world.MainQueue(), shared_from_this(), &world);
    }

    // AdBackend
    void Load(AdSlot& slot) override
    {
        if (shutDown) return;
        ++loadRequests[Index(slot.Format())];
        // A slot has at most one load waiting: asking again replaces the old entry and starts the
        // wait anew. The replaced request has still been counted and has used up its outcome, so
        // with Fill then Fail scripted, two quick loads deliver only the Fail.
        std::erase_if(loads, [&](const PendingLoad& p) { return p.slot == &slot; });
        LoadOutcome outcome;
        auto& script = scripts[Index(slot.Format())];
        if (!script.empty()) {
            outcome = script.front();
            script.pop_front();
        } else {
            // Always drawn, so the draws stay in step with the requests
            // whatever the settings.
            outcome.fill = rng.Value() < settings.fillRate || settings.fillRate >= 1;
            outcome.failure = settings.failureCode;
        }
        // Comes last so that it overrides a scripted or drawn fill; the script entry or the draw
        // is used up all the same.
        if (slot.AdUnitId().empty()) outcome = LoadOutcome::Fail(AdErrorCode::InvalidRequest);
        loads.push_back({&slot, settings.loadSeconds, outcome});
    }

    // A refused show reports its failure to the slot that asked and leaves the ad on screen, its
    // countdown and the time scale untouched.
    void Show(AdSlot& slot) override
    {
        if (shutDown) {
            slot.DeliverFailedToShow({AdErrorCode::InternalError, "the ad network has shut down"});
            return;
        }
        if (showing) {
            slot.DeliverFailedToShow({AdErrorCode::AnotherAdShowing, "another full-screen ad is on screen"});
            return;
        }
        showing = &slot;
        videoLeft = slot.Format() == AdFormat::Rewarded ? settings.videoSeconds : 0;
        rewardEarned = false;
        // Read before the freeze: a game running at 0.5 is set to 0 here and returns to 0.5 in
        // StopShowing. As a second show is refused above, the saved value is never another ad's
        // freeze.
        savedTimeScale = world.Time().TimeScale();
        world.Time().SetTimeScale(0);
        // Open has to precede SetProgress, which does nothing while the screen is closed.
        screen.Open(slot.Format());
        screen.SetProgress(videoLeft, settings.videoSeconds, false);
        slot.BeginShow();
    }

    void Refresh(AdSlot& slot) override
    {
        if (shutDown) return;
        // A strip is made only once its slot is to be seen; after that it is kept and switched on
        // or off.
        const bool shown = settings.showBanner && slot.OnScreen();
        auto it = std::find_if(banners.begin(), banners.end(), [&](const auto& b) { return b.first == &slot; });
        if (it == banners.end()) {
            if (!shown) return;
            // The strip's click callback keeps this bare address, so Released has to drop the
            // strip while the slot still exists.
            AdSlot* key = &slot;
            banners.emplace_back(key, std::make_unique<TestBannerStrip>(world, slot.size, slot.position,
                                                                        [key] { key->DeliverClicked(); }));
            // emplace_back may move the vector's storage, so the iterator from the search cannot
            // be used any more.
            it = banners.end() - 1;
        }
        it->second->SetShown(shown);
    }

    void Released(AdSlot& slot) override
    {
        // Clears each place that may still hold the slot's address: waiting loads, banner strips
        // and the full-screen ad. The ad is taken down without EndShow, as its slot is on the way
        // out.
        std::erase_if(loads, [&](const PendingLoad& p) { return p.slot == &slot; });
        std::erase_if(banners, [&](const auto& b) { return b.first == &slot; });
        if (showing == &slot) StopShowing();
    }

    // FrameSystem: real time, so that ads load and videos run while the
    // game stands still.
    void Step(float, float unscaledDt) override
    {
        // The index moves on only past entries that keep waiting, because erasing one brings the
        // next to the same index. With 0.5 s to wait and frames of 0.2 s, remaining goes 0.3, 0.1,
        // -0.1, and the answer comes in the third frame.
        for (std::size_t i = 0; i < loads.size();) {
            PendingLoad& p = loads[i];
            p.remaining -= unscaledDt;
            if (p.remaining > 0) {
                ++i;
                continue;
            }
            // Slot and outcome are taken out first, since the erase leaves p referring to another
            // entry or to none. The slot hears of the result only when its entry is gone.
            AdSlot& slot = *p.slot;
            const LoadOutcome outcome = p.outcome;
            loads.erase(loads.begin() + static_cast<std::ptrdiff_t>(i));
            if (outcome.fill) slot.DeliverLoaded();
            else slot.DeliverFailedToLoad({outcome.failure, FailureMessage(outcome.failure)});
        }
        // The back key belongs to the ad while it covers the game, and
        // closes it, as it does on a phone.
        if (showing && world.App().BackPressed()) {
            world.App().SetBackPressed(false);
            CloseShowing();
            // Leaves before the countdown, so a video that would have run out in this very frame
            // closes unpaid.
            return;
        }
        // rewardEarned stops the countdown once it has paid, so one show pays at most once; the ad
        // then stays up until it is closed.
        if (showing && showing->Format() == AdFormat::Rewarded && !rewardEarned) {
            // Held at zero: with 0.01 s left, a frame of 0.016 s gives 0 and not -0.006, which
            // keeps the bar's fill from passing 1.
            videoLeft = std::max(0.0f, videoLeft - unscaledDt);
            if (videoLeft <= 0) {
                rewardEarned = true;
                showing->DeliverReward({"coins", 10});
            }
            screen.SetProgress(videoLeft, settings.videoSeconds, rewardEarned);
        }
    }

    // StopShowing clears showing, so the slot is kept in a local first. EndShow runs last, when
    // the screen is closed and the time scale restored.
    bool CloseShowing()
    {
        if (!showing) return false;
        AdSlot& slot = *showing;
        StopShowing();
        slot.EndShow();
        return true;
    }

    // A click is only reported; the ad stays open.
    bool ClickShowing()
    {
        if (!showing) return false;
        showing->DeliverClicked();
        return true;
    }

    std::optional<ShowingAd> Current() const
    {
        if (!showing) return std::nullopt;
        return ShowingAd{showing->Format(), videoLeft, rewardEarned};
    }

    // With several banners shown, the one whose strip was made first is returned.
    Node* BannerNode() const
    {
        for (const auto& b : banners)
            if (b.second->IsShown()) return b.second->Root();
        return nullptr;
    }

    World& world;
    AdSettings settings;
    Random rng;
    std::array<std::deque<LoadOutcome>, 3> scripts;
    std::array<int, 3> loadRequests{};
    bool initialized = false;
    bool pauseOnBackground = false;
    std::string appId;
    TestAdScreen screen;

private:
    // Does not own the slot; remaining counts down in unscaled seconds.
    struct PendingLoad {
        AdSlot* slot;
        float remaining;
        LoadOutcome outcome;
    };

    static std::string FailureMessage(AdErrorCode code)
    {
        switch (code) {
        case AdErrorCode::NoFill: return "no ad to show";
        case AdErrorCode::NetworkError: return "the network could not be reached";
        case AdErrorCode::InvalidRequest: return "the request is invalid (no ad unit id?)";
        default: return "internal error";
        }
    }

    // Call only while an ad shows, as each caller checks: otherwise a time scale saved for an
    // earlier ad, or the initial 1, would replace the game's current one. Telling the slot is left
    // to the caller.
    void StopShowing()
    {
        showing = nullptr;
        screen.Close();
        world.Time().SetTimeScale(savedTimeScale);
    }

    std::vector<PendingLoad> loads;
    // Hidden strips stay here too, until their slot is released or the network shuts down.
    std::vector<std::pair<AdSlot*, std::unique_ptr<TestBannerStrip>>> banners;
    // Null means that no full-screen ad is up.
    AdSlot* showing = nullptr;
    float videoLeft = 0;
    bool rewardEarned = false;
    float savedTimeScale = 1;
    bool shutDown = false;
};

SimulatedAdNetwork::SimulatedAdNetwork(World& w, AdSettings settings)
    : world(w), core(std::make_shared<Core>(w, std::move(settings)))
{
    world.AddSystem(FramePhase::Input, *core);
}

SimulatedAdNetwork::~SimulatedAdNetwork()
{
    // Unregistered first, so that no further Step reaches Core. Shutdown is called outright
    // because Core is shared, and letting go of this pointer need not destroy it.
    world.RemoveSystem(*core);
    core->Shutdown();
}

void SimulatedAdNetwork::SetPauseOnBackground(bool pause) { core->pauseOnBackground = pause; }

void SimulatedAdNetwork::Initialize(std::string_view appId)
{
    core->appId = std::string(appId);
    core->initialized = true;
    // An empty id only earns a warning; the network counts as initialized either way.
    if (appId.empty()) log::Warn("SimulatedAdNetwork::Initialize(): no app id given");
}

std::unique_ptr<BannerView> SimulatedAdNetwork::CreateBanner(std::string adUnitId, AdSize size, AdPosition position)
{
    auto slot = core->NewSlot(AdFormat::Banner, std::move(adUnitId));
    // Size and position are set before the view exists, because Refresh copies them into the strip
    // when it is first shown.
    slot->size = size;
    slot->position = position;
    return MakeBannerView(std::move(slot));
}

std::unique_ptr<InterstitialAd> SimulatedAdNetwork::CreateInterstitial(std::string adUnitId)
{
    return MakeInterstitialAd(core->NewSlot(AdFormat::Interstitial, std::move(adUnitId)));
}

std::unique_ptr<RewardedAd> SimulatedAdNetwork::CreateRewardedAd(std::string adUnitId)
{
    return MakeRewardedAd(core->NewSlot(AdFormat::Rewarded, std::move(adUnitId)));
}

std::optional<ShowingAd> SimulatedAdNetwork::Showing() const { return core->Current(); }

void SimulatedAdNetwork::ScriptLoads(AdFormat format, std::vector<LoadOutcome> outcomes)
{
    // Added behind outcomes not yet used, so several calls play out in the order they were made.
    auto& script = core->scripts[Index(format)];
    script.insert(script.end(), outcomes.begin(), outcomes.end());
}

const AdSettings& SimulatedAdNetwork::Settings() const { return core->settings; }
bool SimulatedAdNetwork::Initialized() const { return core->initialized; }
const std::string& SimulatedAdNetwork::AppId() const { return core->appId; }
bool SimulatedAdNetwork::PauseOnBackground() const { return core->pauseOnBackground; }
int SimulatedAdNetwork::LoadRequests(AdFormat format) const { return core->loadRequests[Index(format)]; }
bool SimulatedAdNetwork::CloseShowing() { return core->CloseShowing(); }
bool SimulatedAdNetwork::ClickShowing() { return core->ClickShowing(); }
// A closed screen keeps its nodes for the next ad, so having a root is not enough; it must also be
// open.
Node* SimulatedAdNetwork::TestAdNode() const { return core->screen.IsOpen() ? core->screen.Root() : nullptr; }
Node* SimulatedAdNetwork::BannerNode() const { return core->BannerNode(); }

} // namespace engine
