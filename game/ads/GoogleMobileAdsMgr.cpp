/*
 * Keeps a banner, an interstitial and a rewarded video ready and passes earned rewards to the
 * screens. Init comes first: it starts the network and requests one ad of each kind. Each request
 * function makes a new ad object, subscribes its handlers and starts loading. The handlers close
 * the loop, asking for a replacement after a failed load and, for the two full-screen kinds, after
 * the ad is closed. A reward finds its screen through RaceFlow's admobIndex, which the asking
 * screen writes before the video is shown.
 */
#include "game/ads/GoogleMobileAdsMgr.h"

#include "game/ads/BoxRewardUI.h"
#include "game/ads/VideoRewardReceiver.h"
#include "game/ui/RaceFlow.h"
#include "game/ui/UIMgr.h"

#include "engine/adnet/AdNetwork.h"
#include "engine/adnet/AdSettings.h"
#include "engine/adnet/BannerView.h"
#include "engine/adnet/InterstitialAd.h"
#include "engine/adnet/RewardedAd.h"
#include "engine/automation/StateSections.h"
#include "engine/core/Log.h"
#include "engine/platform/AdvertisingId.h"
#include "engine/world/World.h"

namespace game {
namespace {

// Returns a copy, or default settings when the world has no such service.
engine::AdSettings Settings(const engine::World& world)
{
    if (auto* settings = world.FindService<engine::AdSettings>()) return *settings;
    return {};
}

} // namespace

// Defined here and not in the header, where the ad classes are only declared: unique_ptr needs the
// full type to destroy what it holds.
GoogleMobileAdsMgr::GoogleMobileAdsMgr() = default;
GoogleMobileAdsMgr::~GoogleMobileAdsMgr() = default;

void GoogleMobileAdsMgr::Awake()
{
    // One object answers under both names: screens reach it through Ins, code that needs only the
    // identifier through AdIdProvider::ins.
    Ins = this;
    AdIdProvider::ins = this;
    // The automation's "state" reply shows what the ads are doing; the
    // sections exist before the automation does, whichever comes first.
    auto& world = GetWorld();
    auto* sections = world.FindService<engine::StateSections>();
    if (!sections) sections = &world.SetService(std::make_unique<engine::StateSections>());
    // The callback holds this object's address, so OnDestroy has to remove the section; the id
    // returned here is what it removes by.
    stateSection = sections->Add("ads", [this] {
        engine::StateSections::Json out;
        // The network pointer is filled on first use, so this stays false until Init or a request
        // function has run.
        out["initialized"] = network != nullptr;
        out["bannerLoaded"] = bannerView && bannerView->IsLoaded();
        out["bannerShown"] = bannerView && bannerView->IsOnScreen();
        out["interstitialLoaded"] = interstitial && interstitial->IsLoaded();
        out["rewardedLoaded"] = rewardedAd && rewardedAd->IsLoaded();
        // An empty JSON value, not a number, when there is no RaceFlow to ask.
        out["admobIndex"] = RaceFlow::ins ? engine::StateSections::Json(RaceFlow::ins->admobIndex) : engine::StateSections::Json();
        // Stays empty unless an ad is on screen at this moment.
        engine::StateSections::Json testAd;
        if (network)
            if (auto showing = network->Showing())
                testAd = {{"format", std::string(engine::AdFormatName(showing->format))},
                          {"secondsLeft", showing->secondsLeft},
                          {"rewardEarned", showing->rewardEarned}};
        out["testAd"] = testAd;
        return out;
    });
}

void GoogleMobileAdsMgr::OnDestroy()
{
    // The world or its sections may be missing at teardown, so both are looked up and checked
    // here, unlike in Awake.
    if (auto* world = FindWorld())
        if (auto* sections = world->FindService<engine::StateSections>()) sections->Remove(stateSection);
    // Each pointer is cleared only if it still names this object, so a manager that has registered
    // since keeps its place.
    if (Ins == this) Ins = nullptr;
    if (AdIdProvider::ins == this) AdIdProvider::ins = nullptr;
}

engine::AdNetwork& GoogleMobileAdsMgr::Network()
{
    // Looked up once and kept for later calls.
    if (!network) network = &GetWorld().GetService<engine::AdNetwork>();
    return *network;
}

void GoogleMobileAdsMgr::Init()
{
    engine::AdNetwork& ads = Network();
    ads.SetPauseOnBackground(true);
    // The network is set up and initialized before the three requests below create ads on it.
    ads.Initialize(Settings(GetWorld()).appId);
    engine::log::Info("GoogleMobileAdsMgr  init");
    RequestBanner();
    RequestInterstitial();
    CreateAndLoadRewardedAd();
}

void GoogleMobileAdsMgr::ShowBannerView()
{
    // The banner may still be loading here; only its absence before Init is checked.
    if (bannerView) bannerView->Show();
}

void GoogleMobileAdsMgr::HideBannerView()
{
    if (bannerView) bannerView->Hide();
}

void GoogleMobileAdsMgr::ShowInterstitial()
{
    // Asked for before Init there is no ad object: not ready either.
    if (interstitial && interstitial->IsLoaded()) interstitial->Show();
    else if (UIMgr::ins) UIMgr::ins->ShowTips("Interstitial is not ready yet");
}

void GoogleMobileAdsMgr::ShowRewardedAd()
{
    // Without a loaded video the player gets a tip and no reward event follows. The routing code
    // stays as the caller set it until the next request overwrites it.
    if (rewardedAd && rewardedAd->IsLoaded()) rewardedAd->Show();
    else if (UIMgr::ins) UIMgr::ins->ShowTips("Rewarded ad is not ready yet");
}

std::string GoogleMobileAdsMgr::GetAdId() { return GetWorld().GetService<engine::AdvertisingIdSource>().Get(); }

void GoogleMobileAdsMgr::RequestBanner()
{
    // Called from the old banner's own failure event too: its remaining
    // handlers are skipped once it is gone.
    if (bannerView) bannerView->Destroy();
    bannerView = Network().CreateBanner(Settings(GetWorld()).bannerUnitId, engine::AdSize::SmartBanner(), engine::AdPosition::Bottom);
    // Handlers go on before LoadAd, here and for the other two kinds, so that a result reported
    // straight away is not missed.
    bannerView->onAdLoaded.Subscribe([this] { HandleAdLoaded(); });
    bannerView->onAdFailedToLoad.Subscribe([this](const engine::AdError& e) { HandleAdFailedToLoad(e); });
    bannerView->onAdOpening.Subscribe([this] { HandleAdOpened(); });
    bannerView->onAdClosed.Subscribe([this] { HandleAdClosed(); });
    bannerView->onAdLeavingApplication.Subscribe([this] { HandleAdLeftApplication(); });
    bannerView->LoadAd(engine::AdRequest{});
}

void GoogleMobileAdsMgr::RequestInterstitial()
{
    // The old ad is shut down before its object is replaced on the next line.
    if (interstitial) interstitial->Destroy();
    interstitial = Network().CreateInterstitial(Settings(GetWorld()).interstitialUnitId);
    interstitial->onAdLoaded.Subscribe([this] { HandleInterstitialLoaded(); });
    interstitial->onAdFailedToLoad.Subscribe([this](const engine::AdError& e) { HandleInterstitialFailedToLoad(e); });
    interstitial->onAdOpening.Subscribe([this] { HandleInterstitialOpened(); });
    interstitial->onAdClosed.Subscribe([this] { HandleInterstitialClosed(); });
    interstitial->onAdLeavingApplication.Subscribe([this] { HandleInterstitialLeftApplication(); });
    interstitial->LoadAd(engine::AdRequest{});
}

// Runs from Init, after a failed load and after a video closes, so the next request has a fresh
// video on its way.
void GoogleMobileAdsMgr::CreateAndLoadRewardedAd()
{
    rewardedAd = Network().CreateRewardedAd(Settings(GetWorld()).rewardedUnitId);
    rewardedAd->onAdLoaded.Subscribe([this] { HandleRewardedAdLoaded(); });
    rewardedAd->onAdFailedToLoad.Subscribe([this](const engine::AdError& e) { HandleRewardedAdFailedToLoad(e); });
    rewardedAd->onAdOpening.Subscribe([this] { HandleRewardedAdOpening(); });
    // A failed showing is handled apart from a failed load: the load failure replaces the video,
    // this one keeps it.
    rewardedAd->onAdFailedToShow.Subscribe([this](const engine::AdError& e) { HandleRewardedAdFailedToShow(e); });
    rewardedAd->onUserEarnedReward.Subscribe([this](const engine::AdReward& r) { HandleUserEarnedReward(r); });
    rewardedAd->onAdClosed.Subscribe([this] { HandleRewardedAdClosed(); });
    rewardedAd->LoadAd(engine::AdRequest{});
}

void GoogleMobileAdsMgr::HandleAdLoaded()
{
    engine::log::Info("banner   Loaded");
    // Only the race HUD shows the banner; a banner that arrives anywhere
    // else waits hidden for the next race.
    if (!UIMgr::ins || !UIMgr::ins->GetUI(UIType::GameUI)) HideBannerView();
}

void GoogleMobileAdsMgr::HandleAdFailedToLoad(const engine::AdError&)
{
    engine::log::Info("banner   FailedToLoad");
    // The failed banner is discarded and a new one requested in its place.
    RequestBanner();
}

// The same banner stays in use after being opened or closed, so these events change nothing.
void GoogleMobileAdsMgr::HandleAdOpened() {}
void GoogleMobileAdsMgr::HandleAdClosed() {}
void GoogleMobileAdsMgr::HandleAdLeftApplication() {}

void GoogleMobileAdsMgr::HandleInterstitialLoaded() { engine::log::Info("Interstitial   Loaded"); }

void GoogleMobileAdsMgr::HandleInterstitialFailedToLoad(const engine::AdError&)
{
    engine::log::Info("Interstitial   FailedToLoad");
    RequestInterstitial();
}

void GoogleMobileAdsMgr::HandleInterstitialOpened() {}

void GoogleMobileAdsMgr::HandleInterstitialClosed()
{
    engine::log::Info("  HandleInterstitialClosed");
    // A shown interstitial is used up, so the next one starts loading as soon as it closes.
    RequestInterstitial();
}

void GoogleMobileAdsMgr::HandleInterstitialLeftApplication() {}

void GoogleMobileAdsMgr::HandleRewardedAdLoaded() { engine::log::Info("reward   Loaded"); }

void GoogleMobileAdsMgr::HandleRewardedAdFailedToLoad(const engine::AdError&)
{
    engine::log::Info("reward   FailedToLoad");
    CreateAndLoadRewardedAd();
}

void GoogleMobileAdsMgr::HandleRewardedAdOpening() { engine::log::Info("reward   AdOpening"); }

// The same video stays; the next request tries it again.
void GoogleMobileAdsMgr::HandleRewardedAdFailedToShow(const engine::AdError&) { engine::log::Info("reward   FailedToShow"); }

void GoogleMobileAdsMgr::HandleUserEarnedReward(const engine::AdReward&)
{
    // The screen pays; a screen closed meanwhile gets nothing.
    if (!RaceFlow::ins || !UIMgr::ins) return;
    // For example, OffLineUI writes 4 before its video. That code gives UIType::OffLineUI here,
    // and the open panel's GetVideoReward pays five times the offline gold.
    const auto type = RewardScreen(RaceFlow::ins->admobIndex);
    // A code that belongs to no screen pays nothing.
    if (!type) return;
    UIBase* screen = UIMgr::ins->GetUI(*type);
    if (!screen) return;
    // UIBase and VideoRewardReceiver are separate bases of a paying screen, so crossing from one
    // to the other takes a dynamic_cast. It gives null for a screen that does not derive from the
    // receiver.
    if (auto* receiver = dynamic_cast<VideoRewardReceiver*>(screen)) receiver->GetVideoReward();
    else engine::log::Error("GoogleMobileAdsMgr::HandleUserEarnedReward(): screen {} takes no video reward", UITypeName(*type));
}

void GoogleMobileAdsMgr::HandleRewardedAdClosed()
{
    // Closing pays nothing by itself; the reward has its own event. This only prepares the next
    // video, whether or not the last one was watched to the end.
    CreateAndLoadRewardedAd();
    engine::log::Info("reward   close");
}

std::optional<UIType> GoogleMobileAdsMgr::RewardScreen(int admobIndex)
{
    // These numbers must match what the screens write to admobIndex: OffLineUI writes 4,
    // BoxRewardUI its own constant, 5. GetCoinsUI has no code because it listens to a separate
    // video service.
    switch (admobIndex) {
    case 1: return UIType::ResultUI;
    case 2: return UIType::ReviveUI;
    case 3: return UIType::TimeItemUI;
    case 4: return UIType::OffLineUI;
    case BoxRewardUI::kBoxRewardIndex: return UIType::BoxRewardUI;
    default: return std::nullopt;
    }
}

} // namespace game
