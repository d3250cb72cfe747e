// Object templates: any text as a template file, loaded with the game's
// component registry and instantiated in a fresh World that has the game's
// services (one per input, so nothing carries over), then destroyed again. Loading and building may only fail with
// TemplateError, and a failed build must leave nothing behind.

#include "FuzzSupport.h"

#include "game/app/ComponentTypes.h"
#include "game/app/GameApp.h"

#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/world/TemplateStore.h"
#include "engine/storage/MemoryKeyValueStore.h"
#include "engine/world/World.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

constexpr const char* kFuzzTemplate = "Prefab/Fuzz";

std::unique_ptr<engine::World> GameWorld()
{
    auto world = std::make_unique<engine::World>(engine::WorldDef{fuzz::MirroredResourceRoot(), 1, nullptr});
    game::GameServices services;
    services.headless = true;
    services.dataDir = fuzz::ScratchDir() / "save";
    services.adId = "0b6c3b1e-7d1f-4c55-9a53-3f0e9d2a4c11";
    services.store = std::make_unique<engine::MemoryKeyValueStore>();
    game::InstallGameServices(*world, std::move(services));
    return world;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLogs();
    (void)fuzz::MirroredResourceRoot();
    (void)fuzz::GameTemplateParses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::unique_ptr<engine::World> owner = GameWorld();
    engine::World& world = *owner;
    {
        std::ofstream out(fuzz::MirroredResourceRoot() / "Prefab" / "Fuzz.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // A store of its own: the World's one would keep the input cached.
    engine::TemplateStore store(world);
    store.UseSharedParses(fuzz::GameTemplateParses());
    game::RegisterComponentTypes(store.Registry());
    engine::Scene& scene = world.GetScene();
    const std::size_t rootsBefore = scene.RootCount();
    try {
        store.Load(kFuzzTemplate);
        engine::Node& node = store.Instantiate(kFuzzTemplate);
        scene.Destroy(node);
    } catch (const engine::TemplateError&) {
        scene.EndFrame();
        if (scene.RootCount() != rootsBefore) {
            std::fputs("a failed template build left nodes in the scene\n", stderr);
            std::abort();
        }
        return 0;
    }
    scene.EndFrame();
    if (scene.RootCount() != rootsBefore) {
        std::fputs("a destroyed instance stayed in the scene\n", stderr);
        std::abort();
    }
    return 0;
}
