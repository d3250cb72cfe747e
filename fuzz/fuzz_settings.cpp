// The cloud settings file: any bytes as cloud.json, read with no environment
// overrides. A file it refuses throws std::runtime_error; one it takes must
// give settings the cloud client accepts or refuses with
// std::invalid_argument, and a key it read must never show in Describe().

#include "FuzzSupport.h"

#include "engine/cloud/CloudSettings.h"
#include "engine/cloud/RestCloudStore.h"
#include "engine/core/MainThreadQueue.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "fuzz_settings: %s: %s\n", what, detail.c_str());
    std::abort();
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLogs();
    (void)fuzz::ScratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto file = fuzz::ScratchDir() / "cloud.json";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    engine::CloudSettings settings;
    try {
        settings = engine::CloudSettings::Load(file, [](std::string_view) { return std::optional<std::string>(); });
    } catch (const std::runtime_error&) {
        return 0;
    }
    const std::string shown = settings.Describe();
    // A key that is also part of a shown value cannot be told apart from it.
    if (settings.key.size() >= 4 && Contains(shown, settings.key) && !Contains(settings.url, settings.key) &&
        !Contains(settings.appId, settings.key) && !Contains(settings.localDir.string(), settings.key))
        Fail("Describe() shows the key", shown);
    if (!settings.UsesServer()) return 0;
    // The client is made without the key (it comes later, through
    // Initialize, whose messages the rest_answer target watches), so a
    // refusal cannot show it: a key that matches words of the refusal
    // itself ("...parse' must not have a query") is no leak. What is left
    // to check here is that the client takes or refuses every URL cleanly.
    engine::MainThreadQueue queue;
    try {
        engine::RestCloudStore store({settings.url, settings.connectTimeout, settings.totalTimeout, settings.allowInsecureHttp}, queue);
        store.Shutdown();
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
