/*
 * Builds the cloud settings in layers: built-in defaults, then the JSON file, then environment
 * variables, each overwriting what came before. The environment is read through a lookup function,
 * so a caller can supply its own values instead of the process's. A missing file is normal, but
 * one that is unreadable or malformed throws rather than being passed over. Messages name the file
 * and the member, never the member's value.
 */
#include "engine/cloud/CloudSettings.h"

#include "engine/core/Log.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace engine {

namespace {

std::filesystem::path BaseFolder(const CloudSettings::EnvLookup& env, std::string_view xdgName,
                                 const std::filesystem::path& underHome)
{
    // A relative path counts as unset, so the search moves on to HOME. If that is no better, the
    // empty path tells the caller there is no default folder.
    if (auto xdg = env(xdgName); xdg && !xdg->empty() && std::filesystem::path(*xdg).is_absolute())
        return std::filesystem::path(*xdg);
    if (auto home = env("HOME"); home && !home->empty() && std::filesystem::path(*home).is_absolute())
        return std::filesystem::path(*home) / underHome;
    return {};
}

[[noreturn]] void Fail(const std::filesystem::path& file, std::string_view what)
{
    throw std::runtime_error(fmt::format("CloudSettings::Load(): {}: {}", file.string(), what));
}

std::string ReadString(const nlohmann::json& doc, const char* name, const std::filesystem::path& file, std::string fallback)
{
    auto it = doc.find(name);
    // Only an absent member keeps the fallback; one that is present but null is not a string and
    // fails.
    if (it == doc.end()) return fallback;
    if (!it->is_string()) Fail(file, fmt::format("member \"{}\" must be a string", name));
    return it->get<std::string>();
}

std::chrono::milliseconds ReadSeconds(const nlohmann::json& doc, const char* name, const std::filesystem::path& file,
                                      std::chrono::milliseconds fallback)
{
    auto it = doc.find(name);
    if (it == doc.end()) return fallback;
    if (!it->is_number()) Fail(file, fmt::format("member \"{}\" must be a number of seconds", name));
    const double seconds = it->get<double>();
    if (!std::isfinite(seconds) || seconds <= 0.0 || seconds > 600.0)
        Fail(file, fmt::format("member \"{}\" must be above 0 and at most 600 seconds", name));
    // Rounds up, so a tiny positive value never becomes a zero time-out: 2.5 gives 2500 ms and
    // 0.0001 gives 1 ms.
    return std::chrono::milliseconds(static_cast<long long>(std::ceil(seconds * 1000.0)));
}

// The return value says whether the text was recognised, and out receives the flag. Empty text
// means false; unrecognised text such as "TRUE" leaves out unchanged.
bool ParseFlag(std::string_view text, bool& out)
{
    if (text == "1" || text == "true" || text == "yes") return out = true, true;
    if (text == "0" || text == "false" || text == "no" || text.empty()) return out = false, true;
    return false;
}

void ApplyFile(CloudSettings& settings, const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::error_code ec;
        // Tells a file that is there but cannot be opened from one that is absent. The error_code
        // overload does not throw, and a failed lookup counts as absent.
        if (std::filesystem::exists(file, ec)) Fail(file, "cannot be read");
        return;
    }
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, a syntax error yields a discarded value, which is then reported
    // with the file name.
    nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded()) Fail(file, "not valid JSON");
    if (!doc.is_object()) Fail(file, "must hold one JSON object");

    // The current value is passed as the fallback, so a member the file leaves out keeps its
    // default. If a later member fails, Load() never returns the half-filled settings.
    settings.url = ReadString(doc, "url", file, settings.url);
    settings.appId = ReadString(doc, "appId", file, settings.appId);
    settings.key = ReadString(doc, "key", file, settings.key);
    settings.connectTimeout = ReadSeconds(doc, "connectTimeoutSeconds", file, settings.connectTimeout);
    settings.totalTimeout = ReadSeconds(doc, "totalTimeoutSeconds", file, settings.totalTimeout);
    if (auto it = doc.find("allowInsecureHttp"); it != doc.end()) {
        if (!it->is_boolean()) Fail(file, "member \"allowInsecureHttp\" must be true or false");
        settings.allowInsecureHttp = it->get<bool>();
    }
    if (auto it = doc.find("localDir"); it != doc.end()) {
        if (!it->is_string()) Fail(file, "member \"localDir\" must be a string");
        settings.localDir = it->get<std::string>();
    }
    // An unknown member only causes a warning, so a misspelt name is noticed without stopping the
    // load. A member added above must be listed in known too.
    for (const auto& member : doc.items()) {
        static constexpr const char* known[] = {"url", "appId", "key", "connectTimeoutSeconds", "totalTimeoutSeconds",
                                                "allowInsecureHttp", "localDir"};
        bool isKnown = false;
        for (const char* k : known) isKnown = isKnown || member.key() == k;
        if (!isKnown) log::Warn("CloudSettings::Load(): {}: unknown member \"{}\" ignored", file.string(), member.key());
    }

    struct stat info {};
    // The mask 077 covers all group and other permission bits: mode 0644 warns, 0600 does not.
    // This runs before the environment is applied, so a key given only there does not trigger it.
    if (!settings.key.empty() && ::stat(file.c_str(), &info) == 0 && (info.st_mode & 077) != 0)
        log::Warn("CloudSettings::Load(): {} holds the cloud key and is readable by others; chmod 600 it",
                  file.string());
}

} // namespace

std::string CloudSettings::Describe() const
{
    const std::string where = UsesServer() ? fmt::format("server {}", url)
                                           : fmt::format("embedded store in {}", localDir.string());
    return fmt::format("{}, application id \"{}\", key {}", where, appId, key.empty() ? "not set" : "set");
}

CloudSettings CloudSettings::Load() { return Load(DefaultFile(ProcessEnvironment()), ProcessEnvironment()); }

CloudSettings CloudSettings::Load(const std::filesystem::path& file, const EnvLookup& env)
{
    CloudSettings settings;
    // Set first so that both the file and the environment can replace it.
    settings.localDir = DefaultLocalDir(env);
    if (!file.empty()) ApplyFile(settings, file);

    // A variable that is set but empty still wins for these three: an empty DG_CLOUD_URL selects
    // the embedded store even when the file names a server. For DG_CLOUD_LOCAL_DIR an empty value
    // is ignored.
    if (auto v = env("DG_CLOUD_URL")) settings.url = *v;
    if (auto v = env("DG_CLOUD_APP_ID")) settings.appId = *v;
    if (auto v = env("DG_CLOUD_KEY")) settings.key = *v;
    if (auto v = env("DG_CLOUD_LOCAL_DIR"); v && !v->empty()) settings.localDir = *v;
    if (auto v = env("DG_CLOUD_ALLOW_INSECURE_HTTP")) {
        if (!ParseFlag(*v, settings.allowInsecureHttp))
            throw std::runtime_error("CloudSettings::Load(): DG_CLOUD_ALLOW_INSECURE_HTTP must be 1 or 0");
    }
    // Trailing slashes would double up when paths are appended.
    while (!settings.url.empty() && settings.url.back() == '/') settings.url.pop_back();
    return settings;
}

std::filesystem::path CloudSettings::DefaultFile(const EnvLookup& env)
{
    std::filesystem::path base = BaseFolder(env, "XDG_CONFIG_HOME", ".config");
    // An empty base stays empty, since appending to it would give a path relative to the working
    // directory; Load() then skips the file.
    return base.empty() ? base : base / "drift-garage" / "cloud.json";
}

std::filesystem::path CloudSettings::DefaultLocalDir(const EnvLookup& env)
{
    std::filesystem::path base = BaseFolder(env, "XDG_DATA_HOME", std::filesystem::path(".local") / "share");
    return base.empty() ? base : base / "drift-garage-cloud";
}

CloudSettings::EnvLookup CloudSettings::ProcessEnvironment()
{
    return [](std::string_view name) -> std::optional<std::string> {
        // getenv() needs a terminated string, which a string_view does not promise, so the name is
        // copied. The value is copied too, because later changes to the environment may overwrite
        // getenv()'s storage.
        const char* value = std::getenv(std::string(name).c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    };
}

} // namespace engine
