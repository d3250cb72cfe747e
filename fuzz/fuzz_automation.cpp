// Automation lines: any text, one request per line, through the game's own
// command router on a headless game (the start scene, the screens, the save
// in memory). Every line must get exactly one reply, a JSON object with a
// boolean "ok". Screenshots (they write files) and quitting are left out,
// and frame counts are kept small so an input cannot stall the run.

#include "FuzzSupport.h"

#include "game/app/GameApp.h"
#include "game/app/GameAutomation.h"
#include "game/app/GameLoop.h"

#include "engine/core/UtcClock.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/render/Renderer.h"
#include "engine/storage/MemoryKeyValueStore.h"
#include "engine/world/World.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct HeadlessGame {
    engine::OffsetUtcClock* clock = nullptr;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::HeadlessPlatform> platform;
    std::unique_ptr<game::GameLoop> loop;
    std::unique_ptr<game::GameAutomation> automation;

    HeadlessGame()
    {
        auto clockOwned = std::make_unique<engine::OffsetUtcClock>(std::make_unique<engine::ManualUtcClock>(1'700'000'000LL * engine::kTicksPerSecond));
        clock = clockOwned.get();
        engine::WorldDef def;
        def.resourceRoot = DG_RES_DIR;
        def.seed = 7;
        def.utcClock = std::move(clockOwned);
        world = std::make_unique<engine::World>(std::move(def));
        game::GameServices services;
        services.headless = true;
        services.dataDir = fuzz::ScratchDir() / "save";
        services.adId = "0b6c3b1e-7d1f-4c55-9a53-3f0e9d2a4c11";
        services.store = std::make_unique<engine::MemoryKeyValueStore>();
        game::InstallGameServices(*world, std::move(services));
        platform = std::make_unique<engine::HeadlessPlatform>();
        loop = std::make_unique<game::GameLoop>(*world, *platform, nullptr);
        game::LoadStartScene(*world);
        automation = std::make_unique<game::GameAutomation>(*world, *loop, *clock, true);
        // Past the start-up, as a QA script would be.
        automation->Handle(R"({"cmd":"frames","n":120})");
    }
};

HeadlessGame& Game()
{
    // Never destroyed: see fuzz_template.cpp.
    static HeadlessGame* game = new HeadlessGame();
    return *game;
}

// Requests the harness keeps from the game; the router still parses them.
bool LeftOut(std::string_view line)
{
    const auto request = nlohmann::ordered_json::parse(line, nullptr, false);
    if (!request.is_object()) return false;
    const auto cmd = request.find("cmd");
    if (cmd == request.end() || !cmd->is_string()) return false;
    const std::string& name = cmd->get_ref<const std::string&>();
    if (name == "screenshot" || name == "quit") return true;
    const auto cap = [&](const char* key, double most) {
        const auto it = request.find(key);
        return it != request.end() && it->is_number() && it->get<double>() > most;
    };
    return cap("n", 30) || cap("seconds", 0.5) || cap("frames", 30);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLogs();
    (void)Game();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    HeadlessGame& game = Game();
    for (std::string_view line : fuzz::SplitLines(fuzz::AsText(data, size))) {
        if (LeftOut(line)) continue;
        const std::string reply = game.automation->Handle(line);
        const auto parsed = nlohmann::ordered_json::parse(reply, nullptr, false);
        if (!parsed.is_object() || !parsed.contains("ok") || !parsed["ok"].is_boolean() ||
            reply.find('\n') != std::string::npos) {
            std::fprintf(stderr, "reply is not one JSON object with \"ok\": %s\n", reply.c_str());
            std::abort();
        }
    }
    return 0;
}
