#pragma once
// Advertising configuration: the app and ad unit identifiers (deployment
// values; the defaults are the advertising platform's public test
// identifiers, which only ever serve test ads) and how the simulated network
// behaves. Read from a settings file overlaid by environment variables.
//
// <config dir>/drift-garage/ads.json, every member optional:
//   { "appId": "...", "bannerUnitId": "...", "interstitialUnitId": "...",
//     "rewardedUnitId": "...", "fillRate": 1.0, "loadSeconds": 0.5,
//     "failureCode": "NoFill", "videoSeconds": 5, "seed": 1,
//     "showBanner": true }
// Environment (wins over the file): DG_AD_FILL_RATE, DG_AD_LOAD_SECONDS,
// DG_AD_VIDEO_SECONDS.

#include "engine/adnet/AdTypes.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct AdSettings {
    std::string appId = "ca-app-pub-3940256099942544~3347511713";
    std::string bannerUnitId = "ca-app-pub-3940256099942544/6300978111";
    std::string interstitialUnitId = "ca-app-pub-3940256099942544/1033173712";
    std::string rewardedUnitId = "ca-app-pub-3940256099942544/5224354917";

    // The simulated network.
    // Share of loads that fill, 0..1; the rest fail with failureCode.
    float fillRate = 1;
    // Real (unscaled) seconds from a load to its answer; 0: the next frame.
    float loadSeconds = 0.5f;
    AdErrorCode failureCode = AdErrorCode::NoFill;
    // Real seconds a test video runs before it pays.
    float videoSeconds = 5;
    // Seeds the fill draws, kept apart from the game's random source so
    // that ads never change a race.
    std::uint64_t seed = 1;
    // Whether the test banner is drawn (it always loads and reports).
    bool showBanner = true;

    using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

    // The settings file and the process environment.
    static AdSettings Load();
    // Defaults, then the file (when it exists), then the environment. A file
    // that is not valid JSON, or a member of the wrong type or range, throws
    // std::runtime_error naming the file and the member.
    static AdSettings Load(const std::filesystem::path& file, const EnvLookup& env);
    // $XDG_CONFIG_HOME/drift-garage/ads.json, else ~/.config/drift-garage/ads.json;
    // empty when neither gives an absolute folder.
    static std::filesystem::path DefaultFile(const EnvLookup& env);
};

} // namespace engine
