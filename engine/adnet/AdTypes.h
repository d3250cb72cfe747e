#pragma once
// The small value types of the advertising SDK: formats, banner sizes and
// positions, requests, rewards and errors.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class AdFormat { Banner, Interstitial, Rewarded };

constexpr std::string_view AdFormatName(AdFormat format)
{
    switch (format) {
    case AdFormat::Banner: return "banner";
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::Rewarded: return "rewarded";
    }
    return "";
}

// A banner's size in density-independent pixels. The smart banner spans the
// screen's width and lets the network choose its height.
struct AdSize {
    int width = 320;
    int height = 50;
    bool smart = false;

    static constexpr AdSize Banner() { return {320, 50, false}; }
    static constexpr AdSize SmartBanner() { return {0, 0, true}; }
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

// What a load asks for. The default request has no targeting, keywords or
// extras; networks may ignore all of it.
struct AdRequest {
    std::vector<std::string> keywords;
    std::map<std::string, std::string> extras;
    bool operator==(const AdRequest&) const = default;
};

struct AdReward {
    std::string type;
    double amount = 0;
};

enum class AdErrorCode {
    // Loading.
    InternalError,
    InvalidRequest,
    NetworkError,
    NoFill,
    // Showing.
    NotReady,
    AlreadyUsed,
    AnotherAdShowing,
};

constexpr std::string_view AdErrorCodeName(AdErrorCode code)
{
    switch (code) {
    case AdErrorCode::InternalError: return "InternalError";
    case AdErrorCode::InvalidRequest: return "InvalidRequest";
    case AdErrorCode::NetworkError: return "NetworkError";
    case AdErrorCode::NoFill: return "NoFill";
    case AdErrorCode::NotReady: return "NotReady";
    case AdErrorCode::AlreadyUsed: return "AlreadyUsed";
    case AdErrorCode::AnotherAdShowing: return "AnotherAdShowing";
    }
    return "";
}

struct AdError {
    AdErrorCode code = AdErrorCode::InternalError;
    std::string message;
};

} // namespace engine
