#pragma once
// The free coins panel's own rewarded-video service, apart from the ad
// manager: its own ad network (a second instance of the advertising
// stand-in) with its own settings, one rewarded video kept loaded, and an
// event for each watched video. The network delivers every answer through
// the main-thread queue, so the event is raised on the main thread. A World
// service; the game builds and starts it at start-up.
//
// Its settings file sits beside the ad manager's:
// <config dir>/drift-garage/coins-ads.json, the same members as ads.json.

#include "engine/adnet/AdEvent.h"
#include "engine/adnet/AdSettings.h"
#include "engine/automation/StateSections.h"

#include <cstddef>
#include <memory>
#include <string>

namespace engine {
class AdNetwork;
class RewardedAd;
class World;
} // namespace engine

namespace game {

class RewardedVideoService {
public:
    // The placement every reward names.
    static constexpr const char* kPlacement = "GetCoins";

    RewardedVideoService(engine::World& world, std::unique_ptr<engine::AdNetwork> network, engine::AdSettings settings);
    ~RewardedVideoService();
    RewardedVideoService(const RewardedVideoService&) = delete;
    RewardedVideoService& operator=(const RewardedVideoService&) = delete;

    // The settings file and the environment; a different seed from the ad
    // manager's by default, so the two networks do not draw alike.
    static engine::AdSettings LoadSettings();

    // Starts the network and loads the first video; later calls do nothing.
    void Init();
    bool Initialized() const { return initialized; }
    bool IsRewardedVideoAvailable() const;
    // Shows the loaded video; nothing when none is loaded.
    void ShowRewardedVideo();
    bool IsShowing() const { return showing; }

    // A video was watched to the end; the argument is the placement.
    engine::AdEvent<const std::string&> onRewardedVideoRewarded;

    engine::StateSections::Json Describe() const;

private:
    void LoadVideo();

    engine::World& world;
    std::unique_ptr<engine::AdNetwork> network;
    engine::AdSettings settings;
    std::unique_ptr<engine::RewardedAd> video;
    bool initialized = false;
    bool showing = false;
    int rewards = 0;
    std::size_t stateSection = 0;
};

} // namespace game
