#pragma once
// Every answer an ad network gives the game, as it runs on the main thread:
// what a session recording writes down, and a replay checks. A World
// service; without it (or without a listener) answers cost nothing extra.

#include "engine/adnet/AdTypes.h"

#include <functional>
#include <string>
#include <string_view>

namespace engine {

struct AdAnswer {
    AdFormat format = AdFormat::Banner;
    const std::string& unit;
    // "loaded", "failedToLoad", "opening", "failedToShow", "reward",
    // "closed", "leavingApplication".
    std::string_view event;
    // The failure's code, for the failures.
    const AdError* error = nullptr;
};

struct AdAnswerLog {
    std::function<void(const AdAnswer&)> listener;
};

} // namespace engine
