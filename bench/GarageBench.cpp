// The garage screen's frame: a full board (eleven cars and a gift box on
// twelve slots), a burst of coins flying to the counter and a merge flying
// onto its car, with the income tick and the boost text of the player data.
// Reported: time per frame and the heap allocations a frame makes (there
// should be none). Restarting the coins and the merge when they land is
// kept out of the allocation count.

#include "game/app/GameApp.h"
#include "game/app/GameMgr.h"
#include "game/app/ScreenTypes.h"
#include "game/data/PlayerDate.h"
#include "game/garage/CarItem.h"
#include "game/garage/FlyCombineImg.h"
#include "game/garage/FlyGold.h"
#include "game/garage/MainUI.h"
#include "game/ui/UIMgr.h"
#include "game/ui/UIResource.h"

#include "engine/audio/SilentAudioDevice.h"
#include "engine/cloud/LocalCloudStore.h"
#include "engine/core/UtcClock.h"
#include "engine/graphics/UiDrawList.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/UiSystem.h"
#include "engine/platform/AdvertisingId.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Node.h"
#include "engine/storage/MemoryKeyValueStore.h"
#include "engine/world/World.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>

namespace bench {
// Counted by the program's one operator new (UiBench.cpp).
extern std::atomic<long long> allocations;
} // namespace bench

namespace {

constexpr float kFrame = 1.0f / 60;

engine::WorldDef Def()
{
    engine::WorldDef def;
    def.resourceRoot = DG_RES_DIR;
    def.seed = 1;
    def.utcClock = std::make_unique<engine::ManualUtcClock>(1'700'000'000 * engine::kTicksPerSecond);
    return def;
}

struct Garage {
    Garage() : world(Def())
    {
        game::GameServices services;
        services.headless = true;
        services.store = std::make_unique<engine::MemoryKeyValueStore>();
        services.cloud = std::make_unique<engine::LocalCloudStore>(engine::LocalCloudStoreDef{}, world.MainQueue());
        services.advertisingId = std::make_unique<engine::FixedAdvertisingId>("00000000-0000-4000-8000-000000000000");
        services.audio = std::make_unique<engine::SilentAudioDevice>(world.Resources());
        game::InstallGameServices(world, std::move(services));

        engine::Node& root = world.GetScene().CreateNode("StartScene");
        engine::Node* uiNode = root.CreateChild("UIMgr");
        auto& ui = uiNode->AddComponent<game::UIMgr>();
        game::RegisterScreenTypes(uiNode->AddComponent<game::UIResource>());
        engine::Node* canvas = root.CreateChild("UIRoot");
        canvas->SetLayer(engine::Layers::UI);
        canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>();
        ui.uiRoot = canvas;
        root.CreateChild("GameMgr")->AddComponent<game::GameMgr>();
        auto& player = root.CreateChild("PlayerDate")->AddComponent<game::PlayerDate>();

        // Twelve open slots; a board of mid-game cars, two of them a pair.
        player.SetCarAllLevel(300);
        player.SetUnlockCarLevel(12);
        player.SetRanBuyCarId(3);
        player.SetCarModelId("12");
        player.SetRoadId(9);
        player.SetGold(engine::Decimal(123'456'789));
        game::PlayerDate::SlotList slots{"4", "4", "5", "6", "7", "8", "9", "10", "11", "12", "3", ""};
        player.SetPosCarId(slots);

        main = ui.OpenUI<game::MainUI>();
        world.Step(kFrame);
        main->AddGift(*main->PosNode(12), 5);
        for (std::size_t i = 0; i < main->PosNode(2)->ChildCount(); ++i)
            if (auto* car = main->PosNode(2)->Child(i)->GetComponent<game::CarItem>()) target = car;
        // Every coin a burst can ask for exists.
        for (int burst = 0; burst < 20; ++burst) main->ShowFlyGold(true);
    }

    // One frame, with the effects started again when they have landed.
    void Frame()
    {
        if (!main->flyCombineImg->isOpen) main->SetFlyImgId(engine::EnsureRectTransform(target->GetNode()), target->id, *target);
        bool flying = false;
        for (const game::FlyGold* coin : main->flyGoldList) flying = flying || coin->GetNode().ActiveSelf();
        if (!flying) main->ShowFlyGold(true);
    }

    engine::World world;
    game::MainUI* main = nullptr;
    game::CarItem* target = nullptr;
};

void Run(benchmark::State& state, bool drawList)
{
    Garage garage;
    engine::UiSystem& ui = *engine::UiSystem::Find(&garage.world);
    engine::UiDrawList list;
    // Warm: every text, table and glyph has been used, the income has ticked
    // a few times and the gold counter has pulsed through its sizes.
    for (int i = 0; i < 1500; ++i) {
        garage.Frame();
        garage.world.Step(kFrame);
        if (drawList) ui.BuildDrawList(list);
    }
    long long frameAllocations = 0;
    long long frames = 0;
    for (auto _ : state) {
        // Restarts are rare (every few dozen frames) and not the frame's own.
        garage.Frame();
        const long long before = bench::allocations.load();
        garage.world.Step(kFrame);
        if (drawList) ui.BuildDrawList(list);
        frameAllocations += bench::allocations.load() - before;
        ++frames;
    }
    state.counters["allocs/frame"] = static_cast<double>(frameAllocations) / static_cast<double>(frames ? frames : 1);
    state.SetItemsProcessed(state.iterations());
}

void BM_GarageFrame(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_GarageFrame)->Unit(benchmark::kMicrosecond);

void BM_GarageFrameWithDrawList(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_GarageFrameWithDrawList)->Unit(benchmark::kMicrosecond);

} // namespace
