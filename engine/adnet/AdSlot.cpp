/*
 * Turns the calls a game makes on its ad objects into state changes and backend calls, and the
 * backend's answers into queued events. StartLoad and AskShow check the state and hand the slot to
 * the backend at once. Answers go through Post, which ties each to the object's lifetime; load
 * outcomes change the state only when they run, while show states change immediately. The wrappers
 * at the end attach themselves to a shared slot when built and release it when destroyed.
 */
#include "engine/adnet/AdSlot.h"

#include "engine/adnet/BannerView.h"
#include "engine/adnet/InterstitialAd.h"
#include "engine/adnet/RewardedAd.h"
#include "engine/adnet/AdAnswerLog.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/world/World.h"

#include <optional>

#include <utility>

namespace engine {

AdSlot::AdSlot(AdFormat f, std::string unit, MainThreadQueue& q, std::shared_ptr<AdBackend> b, const World* answers)
    : format(f), adUnitId(std::move(unit)), queue(q), backend(std::move(b)), answersTo(answers)
{
}

AdSlot::~AdSlot() = default;

// Queues fn with a weak reference to token, so Release cancels what is still waiting. The error is
// copied because the caller's may be gone by then, but event stays a view and has to point at
// lasting text, such as the literals used here.
template <typename Fn>
void AdSlot::Post(std::string_view event, const AdError* error, Fn fn)
{
    // token is empty once Release has run, so late answers from a backend stop here.
    if (!token) return;
    // Every event runs last in its closure: a handler may destroy the
    // object, and with it this slot.
    queue.Post([this, weak = std::weak_ptr<int>(token), event, code = error ? std::optional<AdError>(*error) : std::nullopt,
                fn = std::move(fn)]() mutable {
        if (weak.expired()) return;
        // The listener goes before fn, because fn's handler may free the slot whose format and
        // adUnitId the answer is built from.
        if (answersTo)
            if (auto* log = answersTo->FindService<AdAnswerLog>(); log && log->listener)
                log->listener(AdAnswer{format, adUnitId, event, code ? &*code : nullptr});
        fn();
    });
}

bool AdSlot::Answerable() const
{
    // A loaded banner refreshes itself now and then; each refresh is
    // answered like a load.
    return state == AdState::Loading || (banner && state == AdState::Loaded);
}

void AdSlot::Attach(BannerView* b) { banner = b; }
void AdSlot::Attach(InterstitialAd* i) { interstitial = i; }
void AdSlot::Attach(RewardedAd* r) { rewarded = r; }

void AdSlot::DeliverLoaded()
{
    // The generation is taken now and compared when the event runs: an answer posted for load 1
    // finds 2 if StartLoad ran in between, and changes nothing. For a full-screen ad a second
    // answer to the same load has no effect either, since the first has moved the state on from
    // Loading.
    Post("loaded", nullptr, [this, generation = loadGeneration] {
        if (generation != loadGeneration || !Answerable()) return;
        state = AdState::Loaded;
        if (banner) {
            // The backend learns of the new state before the handler runs, since the handler may
            // destroy the object.
            backend->Refresh(*this);
            banner->onAdLoaded.Invoke();
        } else if (interstitial) {
            interstitial->onAdLoaded.Invoke();
        } else if (rewarded) {
            rewarded->onAdLoaded.Invoke();
        }
    });
}

void AdSlot::DeliverFailedToLoad(AdError error)
{
    Post("failedToLoad", &error, [this, generation = loadGeneration, error] {
        if (generation != loadGeneration || !Answerable()) return;
        // Read before the state changes, as OnScreen needs Loaded. It is true only when the
        // refresh of a visible, loaded banner fails, which takes that banner down.
        const bool wasOnScreen = OnScreen();
        state = AdState::Idle;
        if (wasOnScreen) backend->Refresh(*this);
        if (banner) banner->onAdFailedToLoad.Invoke(error);
        else if (interstitial) interstitial->onAdFailedToLoad.Invoke(error);
        else if (rewarded) rewarded->onAdFailedToLoad.Invoke(error);
    });
}

void AdSlot::BeginShow()
{
    if (state != AdState::Loaded) return;
    // The state changes at once and only the event waits, so a second show request before the
    // queue drains already finds Showing.
    state = AdState::Showing;
    ++showCount;
    Post("opening", nullptr, [this] {
        if (interstitial) interstitial->onAdOpening.Invoke();
        else if (rewarded) rewarded->onAdOpening.Invoke();
    });
}

// Leaves the state alone, so a loaded video can be shown again. InterstitialAd has no such event
// and hears nothing.
void AdSlot::DeliverFailedToShow(AdError error)
{
    Post("failedToShow", &error, [this, error] {
        if (rewarded) rewarded->onAdFailedToShow.Invoke(error);
    });
}

void AdSlot::DeliverReward(AdReward reward)
{
    Post("reward", nullptr, [this, reward = std::move(reward)] {
        if (rewarded) rewarded->onUserEarnedReward.Invoke(reward);
    });
}

void AdSlot::EndShow()
{
    // Closing works once; a second call finds Used and posts nothing. A reward has to be delivered
    // before EndShow to be queued ahead of closed.
    if (state != AdState::Showing) return;
    state = AdState::Used;
    Post("closed", nullptr, [this] {
        if (interstitial) interstitial->onAdClosed.Invoke();
        else if (rewarded) rewarded->onAdClosed.Invoke();
    });
}

void AdSlot::DeliverClicked()
{
    if (banner) {
        // The ad opens over the game, sends the player away, and is closed
        // when the player comes back; each a separate delivery, as a real
        // SDK reports them.
        Post("opening", nullptr, [this] { banner->onAdOpening.Invoke(); });
        // Each delivery checks the token by itself, so if the opening handler destroys the banner,
        // the other two are dropped.
        Post("leavingApplication", nullptr, [this] { banner->onAdLeavingApplication.Invoke(); });
        Post("closed", nullptr, [this] { banner->onAdClosed.Invoke(); });
    } else if (interstitial) {
        Post("leavingApplication", nullptr, [this] { interstitial->onAdLeavingApplication.Invoke(); });
    }
}

void AdSlot::StartLoad(const AdRequest& request)
{
    if (state == AdState::Destroyed) return;
    if (state == AdState::Showing || state == AdState::Used) {
        // The load in progress (none) is not replaced, so the failure is
        // tied to the current generation.
        const AdError error{AdErrorCode::AlreadyUsed, "this ad object has been shown; make a new one"};
        Post("failedToLoad", &error, [this, generation = loadGeneration, error] {
            if (generation != loadGeneration) return;
            if (interstitial) interstitial->onAdFailedToLoad.Invoke(error);
            else if (rewarded) rewarded->onAdFailedToLoad.Invoke(error);
        });
        return;
    }
    const bool wasOnScreen = OnScreen();
    state = AdState::Loading;
    ++loadCount;
    // Has to precede backend->Load, because an answer given from inside that call captures the
    // generation.
    ++loadGeneration;
    lastRequest = request;
    if (wasOnScreen) backend->Refresh(*this);
    backend->Load(*this);
}

void AdSlot::AskShow()
{
    if (format == AdFormat::Banner || state == AdState::Destroyed) return;
    if (state != AdState::Loaded) {
        // Only rewarded ads report a refused show; an interstitial ignores it. Idle and Loading
        // give NotReady, Showing and Used give AlreadyUsed.
        if (format == AdFormat::Rewarded) {
            const bool used = state == AdState::Showing || state == AdState::Used;
            DeliverFailedToShow(used ? AdError{AdErrorCode::AlreadyUsed, "this video has been shown already"}
                                     : AdError{AdErrorCode::NotReady, "the video has not loaded"});
        }
        return;
    }
    backend->Show(*this);
}

void AdSlot::SetVisible(bool value)
{
    if (state == AdState::Destroyed || visible == value) return;
    visible = value;
    backend->Refresh(*this);
}

void AdSlot::Release()
{
    // Destroy followed by the destructor calls this twice; the second call stops here, so the
    // backend hears Released once.
    if (state == AdState::Destroyed) return;
    state = AdState::Destroyed;
    token.reset();
    banner = nullptr;
    interstitial = nullptr;
    rewarded = nullptr;
    backend->Released(*this);
}

namespace {

class SlotBanner final : public BannerView {
public:
    explicit SlotBanner(std::shared_ptr<AdSlot> s) : slot(std::move(s)) { slot->Attach(this); }
    ~SlotBanner() override { slot->Release(); }
    void LoadAd(const AdRequest& request) override { slot->StartLoad(request); }
    void Show() override { slot->SetVisible(true); }
    void Hide() override { slot->SetVisible(false); }
    void Destroy() override { slot->Release(); }
    bool IsLoaded() const override { return slot->State() == AdState::Loaded; }
    // The visible flag keeps its last value after Release, so Alive is needed to report a
    // destroyed banner as not visible.
    bool IsVisible() const override { return slot->Alive() && slot->Visible(); }

private:
    std::shared_ptr<AdSlot> slot;
};

class SlotInterstitial final : public InterstitialAd {
public:
    explicit SlotInterstitial(std::shared_ptr<AdSlot> s) : slot(std::move(s)) { slot->Attach(this); }
    ~SlotInterstitial() override { slot->Release(); }
    void LoadAd(const AdRequest& request) override { slot->StartLoad(request); }
    bool IsLoaded() const override { return slot->State() == AdState::Loaded; }
    void Show() override { slot->AskShow(); }
    void Destroy() override { slot->Release(); }

private:
    std::shared_ptr<AdSlot> slot;
};

class SlotRewarded final : public RewardedAd {
public:
    explicit SlotRewarded(std::shared_ptr<AdSlot> s) : slot(std::move(s)) { slot->Attach(this); }
    ~SlotRewarded() override { slot->Release(); }
    void LoadAd(const AdRequest& request) override { slot->StartLoad(request); }
    bool IsLoaded() const override { return slot->State() == AdState::Loaded; }
    void Show() override { slot->AskShow(); }

private:
    std::shared_ptr<AdSlot> slot;
};

} // namespace

std::unique_ptr<BannerView> MakeBannerView(std::shared_ptr<AdSlot> slot) { return std::make_unique<SlotBanner>(std::move(slot)); }
std::unique_ptr<InterstitialAd> MakeInterstitialAd(std::shared_ptr<AdSlot> slot) { return std::make_unique<SlotInterstitial>(std::move(slot)); }
std::unique_ptr<RewardedAd> MakeRewardedAd(std::shared_ptr<AdSlot> slot) { return std::make_unique<SlotRewarded>(std::move(slot)); }

} // namespace engine
