/*
 * Runs a cycle of rewarded videos on an ad network of its own. Init() starts the network and calls
 * LoadVideo(), which creates an ad, hooks its events and requests it; a failed load or a closed ad
 * calls LoadVideo() again. Panels subscribe to onRewardedVideoRewarded before they call
 * ShowRewardedVideo(). The constructor also adds the "panels" section to the automation state, and
 * the destructor takes it out.
 */
#include "game/ads/RewardedVideoService.h"

#include "game/ads/PanelsState.h"

#include "engine/adnet/AdNetwork.h"
#include "engine/adnet/RewardedAd.h"
#include "engine/core/Log.h"
#include "engine/world/World.h"

#include <cstdlib>
#include <optional>

namespace game {

RewardedVideoService::RewardedVideoService(engine::World& w, std::unique_ptr<engine::AdNetwork> net, engine::AdSettings s)
    : world(w), network(std::move(net)), settings(std::move(s))
{
    auto* sections = world.FindService<engine::StateSections>();
    // Creates the section registry when the World has none yet, so the service does not depend on
    // who needs it first.
    if (!sections) sections = &world.SetService(std::make_unique<engine::StateSections>());
    stateSection = sections->Add("panels", [this] { return DescribePanels(world); });
}

RewardedVideoService::~RewardedVideoService()
{
    // The video goes before the network that serves it.
    video.reset();
    // The section's callback captures this, so it must not outlive the service.
    if (auto* sections = world.FindService<engine::StateSections>()) sections->Remove(stateSection);
}

engine::AdSettings RewardedVideoService::LoadSettings()
{
    const engine::AdSettings::EnvLookup env = [](std::string_view name) -> std::optional<std::string> {
        if (const char* v = std::getenv(std::string(name).c_str())) return std::string(v);
        return std::nullopt;
    };
    engine::AdSettings defaults;
    defaults.seed = 2;
    const auto adsFile = engine::AdSettings::DefaultFile(env);
    // An empty default path is passed on as it is; otherwise only the file name is replaced.
    engine::AdSettings loaded = engine::AdSettings::Load(adsFile.empty() ? adsFile : adsFile.parent_path() / "coins-ads.json", env);
    // A file without a seed keeps this service's own.
    if (loaded.seed == engine::AdSettings{}.seed) loaded.seed = defaults.seed;
    return loaded;
}

void RewardedVideoService::Init()
{
    if (initialized) return;
    initialized = true;
    network->Initialize(settings.appId);
    LoadVideo();
}

bool RewardedVideoService::IsRewardedVideoAvailable() const { return video && video->IsLoaded() && !showing; }

void RewardedVideoService::ShowRewardedVideo()
{
    if (!IsRewardedVideoAvailable()) return;
    video->Show();
}

void RewardedVideoService::LoadVideo()
{
    // The opening event sets this flag, and the replacement ad clears it, which makes the service
    // available again once the new ad has loaded.
    showing = false;
    video = network->CreateRewardedAd(settings.rewardedUnitId);
    // The handlers belong to this one ad, so each new ad gets its own set, attached before
    // LoadAd() so that no answer goes unheard.
    video->onAdFailedToLoad.Subscribe([this](const engine::AdError&) {
        engine::log::Info("coins video   FailedToLoad");
        LoadVideo();
    });
    video->onAdOpening.Subscribe([this] { showing = true; });
    video->onUserEarnedReward.Subscribe([this](const engine::AdReward&) {
        ++rewards;
        onRewardedVideoRewarded.Invoke(kPlacement);
    });
    // A used video is replaced at once, so the next one is loading.
    video->onAdClosed.Subscribe([this] { LoadVideo(); });
    video->LoadAd(engine::AdRequest{});
}

engine::StateSections::Json RewardedVideoService::Describe() const
{
    engine::StateSections::Json out;
    out["initialized"] = initialized;
    out["available"] = IsRewardedVideoAvailable();
    out["showing"] = showing;
    out["rewards"] = rewards;
    out["listeners"] = onRewardedVideoRewarded.HandlerCount();
    return out;
}

} // namespace game
