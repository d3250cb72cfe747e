// shoot-screens: opens screens of the game one at a time over the running
// start scene and writes a picture of each, drawn offscreen (no display
// needed). The pictures in docs/ come from here.
//
//   shoot-screens OUT_DIR [WIDTHxHEIGHT] [SCREEN...]
//
// Without screen names every screen that has a template is shot.

#include "game/app/GameApp.h"
#include "game/data/DBMgr.h"
#include "game/data/PlayerDate.h"
#include "game/ui/UIMgr.h"

#include "engine/audio/SilentAudioDevice.h"
#include "engine/cloud/LocalCloudStore.h"
#include "engine/core/Log.h"
#include "engine/graphics/UiDrawList.h"
#include "engine/gui/UiSystem.h"
#include "engine/platform/AdvertisingId.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/render/GlRenderer.h"
#include "engine/storage/MemoryKeyValueStore.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: shoot-screens OUT_DIR [WIDTHxHEIGHT] [SCREEN...]\n";
        return 2;
    }
    const std::filesystem::path out = argv[1];
    int width = 540, height = 960;
    int first = 2;
    if (argc > 2 && std::sscanf(argv[2], "%dx%d", &width, &height) == 2) first = 3;
    std::vector<std::string> wanted(argv + first, argv + argc);

    try {
        std::filesystem::create_directories(out);
        const auto scratch = std::filesystem::temp_directory_path() / "shoot-screens-cloud";
        engine::World world(engine::WorldDef{DG_RES_DIR, 1, nullptr});
        game::GameServices services;
        services.store = std::make_unique<engine::MemoryKeyValueStore>();
        services.cloud = std::make_unique<engine::LocalCloudStore>(engine::LocalCloudStoreDef{scratch}, world.MainQueue());
        services.advertisingId = std::make_unique<engine::FixedAdvertisingId>("00000000-0000-4000-8000-000000000000");
        services.audio = std::make_unique<engine::SilentAudioDevice>(world.Resources());
        game::InstallGameServices(world, std::move(services));

        engine::HeadlessPlatformDef def;
        def.offscreenGl = true;
        def.width = width;
        def.height = height;
        engine::HeadlessPlatform platform(def);
        engine::GlRenderer renderer;
        auto& ui = world.GetService<engine::UiSystem>();
        ui.SetScreenSize(width, height);

        game::LoadStartScene(world);
        for (int i = 0; i < 120; ++i) world.Step(1.0f / 60);
        // The garage shows the player's data: wait (a few seconds at most)
        // for the storage start-up, whose cloud answer comes from a worker.
        for (int i = 0; i < 3000 && !game::DBMgr::Ins().isInit; ++i) {
            world.Step(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }

        for (int t = 0; t < game::kUITypeCount; ++t) {
            const auto type = static_cast<game::UIType>(t);
            const std::string name(game::UITypeName(type));
            if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), name) == wanted.end()) continue;
            if (!world.Resources().Exists("Prefab/UI/" + name, ".json")) continue;
            // Each screen alone over an empty scene behind it.
            for (auto& [other, node] : game::UIMgr::ins->uiDic) node->SetActive(false);
            game::UIArgs args;
            if (type == game::UIType::TipsUI) args.emplace_back(std::string("No free parking space"));
            if (type == game::UIType::ResultUI || type == game::UIType::BoxRewardUI) {
                args.emplace_back(true);
                // A win has moved the player on: stage 3 won, stage 4 next.
                if (game::PlayerDate::ins) game::PlayerDate::ins->SetRoadId(4);
            }
            if (!game::UIMgr::ins->OpenUI(type, args)) continue;
            for (int i = 0; i < 30; ++i) world.Step(1.0f / 60);
            engine::UiDrawList list;
            ui.BuildDrawList(list);
            renderer.Render(world.GetScene(), list, width, height);
            const auto file = out / (name + ".png");
            renderer.Screenshot(file);
            std::cout << file.string() << "\n";
        }
        std::filesystem::remove_all(scratch);
    } catch (const std::exception& e) {
        engine::log::Error("shoot-screens: {}", e.what());
        return 1;
    }
    return 0;
}
