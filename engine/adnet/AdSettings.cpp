/*
 * Builds the ad settings in layers, each overriding the one before: the defaults of AdSettings, a
 * JSON file, then three DG_AD_ environment variables. The same lookup function finds the file and
 * reads the overrides, so a caller can supply an environment of its own. Values from both sources
 * pass the same range check. A missing file is fine, but a malformed one or a bad value throws
 * std::runtime_error, and the caller then gets no settings at all.
 */
#include "engine/adnet/AdSettings.h"

#include "engine/core/Log.h"
#include "engine/core/NumberText.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace engine {
namespace {

// where is the file's path or the variable's name. Callers rely on this never returning: they use
// the value straight after the check.
[[noreturn]] void Fail(std::string_view where, std::string_view what)
{
    throw std::runtime_error(fmt::format("AdSettings::Load(): {}: {}", where, what));
}

// The codes a file may name. The error text in ApplyFile() spells them out again, so change both
// together.
constexpr std::array kErrorCodes{AdErrorCode::InternalError, AdErrorCode::InvalidRequest, AdErrorCode::NetworkError,
                                 AdErrorCode::NoFill};

// Both bounds are allowed. The finite check is needed for NaN, which compares false with either
// bound and would otherwise pass.
float CheckedNumber(double value, std::string_view where, std::string_view name, double min, double max)
{
    if (!std::isfinite(value) || value < min || value > max)
        Fail(where, fmt::format("\"{}\" must be a number from {} to {}", name, min, max));
    return static_cast<float>(value);
}

// An absent member yields fallback unchecked; an explicit null counts as present and fails.
float ReadNumber(const nlohmann::json& doc, const char* name, std::string_view where, float fallback, double min, double max)
{
    auto it = doc.find(name);
    if (it == doc.end()) return fallback;
    if (!it->is_number()) Fail(where, fmt::format("member \"{}\" must be a number", name));
    return CheckedNumber(it->get<double>(), where, name, min, max);
}

std::string ReadString(const nlohmann::json& doc, const char* name, std::string_view where, std::string fallback)
{
    auto it = doc.find(name);
    if (it == doc.end()) return fallback;
    if (!it->is_string()) Fail(where, fmt::format("member \"{}\" must be a string", name));
    return it->get<std::string>();
}

float EnvNumber(const std::string& text, const char* name, double min, double max)
{
    const auto value = ParseDouble(text);
    if (!value) Fail(name, "not a number");
    return CheckedNumber(*value, name, name, min, max);
}

void ApplyFile(AdSettings& settings, const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        // Only a file that exists but cannot be opened is an error. With ec, a failed existence
        // check counts as missing instead of throwing.
        std::error_code ec;
        if (std::filesystem::exists(file, ec)) Fail(file.string(), "cannot be read");
        return;
    }
    std::stringstream text;
    text << in.rdbuf();
    // The false turns parse exceptions off, so bad syntax, or an empty file, comes back as a
    // discarded value and is reported with the path.
    const nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    const std::string where = file.string();
    if (doc.is_discarded()) Fail(where, "not valid JSON");
    if (!doc.is_object()) Fail(where, "must hold one JSON object");

    settings.appId = ReadString(doc, "appId", where, settings.appId);
    settings.bannerUnitId = ReadString(doc, "bannerUnitId", where, settings.bannerUnitId);
    settings.interstitialUnitId = ReadString(doc, "interstitialUnitId", where, settings.interstitialUnitId);
    settings.rewardedUnitId = ReadString(doc, "rewardedUnitId", where, settings.rewardedUnitId);
    settings.fillRate = ReadNumber(doc, "fillRate", where, settings.fillRate, 0, 1);
    settings.loadSeconds = ReadNumber(doc, "loadSeconds", where, settings.loadSeconds, 0, 600);
    settings.videoSeconds = ReadNumber(doc, "videoSeconds", where, settings.videoSeconds, 0, 600);
    if (auto it = doc.find("failureCode"); it != doc.end()) {
        bool found = false;
        // A value that is not a string matches no code and ends in the same error.
        for (AdErrorCode code : kErrorCodes)
            if (it->is_string() && it->get<std::string>() == AdErrorCodeName(code)) {
                settings.failureCode = code;
                found = true;
            }
        if (!found) Fail(where, "member \"failureCode\" must be \"InternalError\", \"InvalidRequest\", \"NetworkError\" or \"NoFill\"");
    }
    if (auto it = doc.find("seed"); it != doc.end()) {
        // The parser stores 7 as unsigned, but not -1 or 7.0, so both are refused.
        if (!it->is_number_unsigned()) Fail(where, "member \"seed\" must be a whole number of at least 0");
        settings.seed = it->get<std::uint64_t>();
    }
    if (auto it = doc.find("showBanner"); it != doc.end()) {
        if (!it->is_boolean()) Fail(where, "member \"showBanner\" must be true or false");
        settings.showBanner = it->get<bool>();
    }
    // Must list every member read above; one left out would still apply, yet be logged as ignored.
    static constexpr std::array known{"appId", "bannerUnitId", "interstitialUnitId", "rewardedUnitId", "fillRate",
                                      "loadSeconds", "failureCode", "videoSeconds", "seed", "showBanner"};
    for (const auto& member : doc.items()) {
        bool isKnown = false;
        for (const char* k : known) isKnown = isKnown || member.key() == k;
        if (!isKnown) log::Warn("AdSettings::Load(): {}: unknown member \"{}\" ignored", where, member.key());
    }
}

} // namespace

AdSettings AdSettings::Load()
{
    const EnvLookup env = [](std::string_view name) -> std::optional<std::string> {
        if (const char* v = std::getenv(std::string(name).c_str())) return std::string(v);
        return std::nullopt;
    };
    return Load(DefaultFile(env), env);
}

// The file is checked in full first, so its bad fillRate throws even if DG_AD_FILL_RATE is set.
// With 0.5 in the file and 1 in the variable, the result is 1.
AdSettings AdSettings::Load(const std::filesystem::path& file, const EnvLookup& env)
{
    AdSettings settings;
    if (!file.empty()) ApplyFile(settings, file);
    if (auto v = env("DG_AD_FILL_RATE")) settings.fillRate = EnvNumber(*v, "DG_AD_FILL_RATE", 0, 1);
    if (auto v = env("DG_AD_LOAD_SECONDS")) settings.loadSeconds = EnvNumber(*v, "DG_AD_LOAD_SECONDS", 0, 600);
    if (auto v = env("DG_AD_VIDEO_SECONDS")) settings.videoSeconds = EnvNumber(*v, "DG_AD_VIDEO_SECONDS", 0, 600);
    return settings;
}

// A relative or empty XDG_CONFIG_HOME is passed over for HOME. With neither usable the path is
// empty, which makes Load() skip the file.
std::filesystem::path AdSettings::DefaultFile(const EnvLookup& env)
{
    if (auto xdg = env("XDG_CONFIG_HOME"); xdg && !xdg->empty() && std::filesystem::path(*xdg).is_absolute())
        return std::filesystem::path(*xdg) / "drift-garage" / "ads.json";
    if (auto home = env("HOME"); home && !home->empty() && std::filesystem::path(*home).is_absolute())
        return std::filesystem::path(*home) / ".config" / "drift-garage" / "ads.json";
    return {};
}

} // namespace engine
