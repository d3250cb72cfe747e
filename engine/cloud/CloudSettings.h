#pragma once
// Where the cloud object store is and how to reach it: a settings file
// (<config dir>/drift-garage/cloud.json) overlaid by environment variables.
// No server URL means the embedded store.
//
// cloud.json, every member optional:
//   { "url": "https://cloud.example.org/parse", "appId": "...", "key": "...",
//     "connectTimeoutSeconds": 5, "totalTimeoutSeconds": 15,
//     "allowInsecureHttp": false, "localDir": "/path/for/the/embedded/store" }
// Environment (wins over the file): DG_CLOUD_URL, DG_CLOUD_APP_ID,
// DG_CLOUD_KEY, DG_CLOUD_LOCAL_DIR, DG_CLOUD_ALLOW_INSECURE_HTTP (1 or 0).
//
// The key is a secret: Describe() and every error message leave it out, and
// a settings file that holds one should be readable by its owner only (a
// warning says so otherwise).

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct CloudSettings {
    // Empty: the embedded store.
    std::string url;
    // Deployment values; the embedded store does not use them.
    std::string appId = "drift-garage";
    std::string key;
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds totalTimeout{15000};
    // Plain http is refused for any host but loopback unless this is set.
    bool allowInsecureHttp = false;
    // The embedded store's folder, apart from the save folder so that
    // deleting the save folder (a reinstall) leaves it in place.
    std::filesystem::path localDir;

    bool UsesServer() const { return !url.empty(); }
    // For logs: the server (or the embedded store's folder), the application
    // id, and whether a key is set. Never the key.
    std::string Describe() const;

    using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

    // The settings file and the process environment.
    static CloudSettings Load();
    // Defaults, then the file (when it exists), then the environment. A file
    // that is not valid JSON, or a member of the wrong type, throws
    // std::runtime_error naming the file and the member.
    static CloudSettings Load(const std::filesystem::path& file, const EnvLookup& env);

    // $XDG_CONFIG_HOME/drift-garage/cloud.json, else ~/.config/drift-garage/cloud.json;
    // empty when neither gives an absolute folder.
    static std::filesystem::path DefaultFile(const EnvLookup& env);
    // $XDG_DATA_HOME/drift-garage-cloud, else ~/.local/share/drift-garage-cloud;
    // empty when neither gives an absolute folder.
    static std::filesystem::path DefaultLocalDir(const EnvLookup& env);
    static EnvLookup ProcessEnvironment();
};

} // namespace engine
