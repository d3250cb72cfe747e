// The screens of the start-up and the small dialogs, all open at once over
// the running start scene: the UI part of a frame (UI events, layout,
// components, the draw list, the null renderer) and the same frame drawn at
// 540 x 960 through Mesa's software GL on an offscreen context, with the
// heap allocations of a warm frame counted.

#include "support/StartSceneGame.h"

#include "game/app/GameApp.h"
#include "game/ui/UIMgr.h"

#include "engine/audio/SilentAudioDevice.h"
#include "engine/cloud/LocalCloudStore.h"
#include "engine/graphics/UiDrawList.h"
#include "engine/gui/UiSystem.h"
#include "engine/platform/AdvertisingId.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/storage/MemoryKeyValueStore.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace bench {
extern std::atomic<long long> allocations;
}

namespace {

struct OpenScreens {
    std::unique_ptr<game_test::StartSceneGame> game;
    engine::World* world = nullptr;
    engine::UiDrawList list;

    OpenScreens(int width, int height)
    {
        game_test::StartSceneDef def;
        def.systemClock = true;
        def.services.adId = "00000000-0000-4000-8000-000000000000";
        def.beforeScene = [width, height](engine::World& w) { w.GetService<engine::UiSystem>().SetScreenSize(width, height); };
        game = std::make_unique<game_test::StartSceneGame>(std::move(def));
        world = &game->World();
        for (int i = 0; i < 60; ++i) world->Step(1.0f / 60);
        for (auto type : {game::UIType::LoadingUI, game::UIType::GuideUI, game::UIType::LevelUI, game::UIType::PauseUI})
            game::UIMgr::ins->OpenUI(type);
        list.quads.reserve(4096);
    }
    void Frame(engine::Renderer& renderer, int width, int height)
    {
        world->Step(1.0f / 60);
        list.Clear();
        world->GetService<engine::UiSystem>().BuildDrawList(list);
        renderer.Render(world->GetScene(), list, width, height);
    }
};

void BM_UiFrameAllScreens(benchmark::State& state)
{
    OpenScreens screens(640, 1136);
    engine::NullRenderer renderer;
    for (int i = 0; i < 120; ++i) screens.Frame(renderer, 640, 1136);
    const long long before = bench::allocations.load();
    long long frames = 0;
    for (auto _ : state) {
        screens.Frame(renderer, 640, 1136);
        ++frames;
    }
    state.counters["quads"] = static_cast<double>(screens.list.quads.size());
    state.counters["allocs/frame"] = static_cast<double>(bench::allocations.load() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_UiFrameAllScreens)->Unit(benchmark::kMicrosecond);

void BM_RenderedFrame540x960(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::unique_ptr<engine::HeadlessPlatform> platform;
    try {
        engine::HeadlessPlatformDef def;
        def.offscreenGl = true;
        def.width = 540;
        def.height = 960;
        platform = std::make_unique<engine::HeadlessPlatform>(def);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    engine::GlRenderer renderer;
    OpenScreens screens(540, 960);
    engine::Image pixels;
    for (int i = 0; i < 60; ++i) screens.Frame(renderer, 540, 960);
    for (auto _ : state) {
        screens.Frame(renderer, 540, 960);
        // Reading the frame back waits for the software rasteriser to finish
        // it, so the figure is a whole frame (the readback itself included).
        renderer.ReadPixels(pixels);
    }
}
BENCHMARK(BM_RenderedFrame540x960)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
