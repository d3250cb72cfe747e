// The player record's costs: a full save (every value plus a durable commit
// on a SQLite store in a temporary folder), the start-up load with its
// catch-up rules, and the garage frame step, with the heap allocations a
// frame step makes (there should be none).

#include "game/data/DBMgr.h"
#include "game/data/PlayerDate.h"
#include "game/garage/MainUI.h"
#include "game/ui/UIMgr.h"

#include "engine/core/UtcClock.h"
#include "engine/scene/Node.h"
#include "engine/storage/MemoryKeyValueStore.h"
#include "engine/storage/SqliteKeyValueStore.h"
#include "engine/world/World.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace bench {
// Counted by the program's one operator new (UiBench.cpp).
extern std::atomic<long long> allocations;
} // namespace bench

namespace {

constexpr std::int64_t kNow = 1'700'000'000;

// The frame step is the component's own; the bench calls it directly.
class FramePlayer : public game::PlayerDate {
public:
    using PlayerDate::Update;
};

class OffLinePanel : public game::UIBase {
public:
    void Show(const game::UIArgs&) override {}

protected:
    void Create() override
    {
        uiType = game::UIType::OffLineUI;
        uiLayer = game::UILayer::OffLine;
    }
};

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "dg-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

engine::WorldDef Def()
{
    engine::WorldDef def;
    def.resourceRoot = DG_RES_DIR;
    def.seed = 1;
    def.utcClock = std::make_unique<engine::ManualUtcClock>(kNow * engine::kTicksPerSecond);
    return def;
}

// A garage in the middle of a game: twelve slots in use, boosts running, the
// garage screen open, a save from an hour ago.
struct Garage {
    explicit Garage(std::unique_ptr<engine::KeyValueStore> kv) : world(Def())
    {
        store = &world.SetService<engine::KeyValueStore>(std::move(kv));
        store->SetString("UserId", "1690000000");
        store->SetFloat("Gold", 123456.0f);
        store->SetString("PosCarId", "1|2|3|4|5|6|7|8|9|10|11|0|");
        store->SetInt("CarAllLevel", 140);
        store->SetString("LastOutTime", std::to_string(kNow - 3600));
        // Most of a day of double income: the frame step counts it down.
        store->SetFloat("SpeedDoubleSeconds", 80000.0f);
        store->Commit();

        engine::Node& root = world.GetScene().CreateNode("StartScene");
        engine::Node* uiNode = root.CreateChild("UIMgr");
        auto& ui = uiNode->AddComponent<game::UIMgr>();
        ui.uiRoot = uiNode->CreateChild("UIRoot");
        Screen<game::MainUI>(ui, game::UIType::MainUI);
        Screen<OffLinePanel>(ui, game::UIType::OffLineUI);
        player = &root.CreateChild("PlayerDate")->AddComponent<FramePlayer>();

        game::DBMgr::Ins().isInit = true;
        player->InitData();
        ui.OpenUI(game::UIType::MainUI);
    }

    template <typename T>
    static void Screen(game::UIMgr& ui, game::UIType type)
    {
        engine::Node* node = ui.uiRoot->CreateChild(std::string(game::UITypeName(type)));
        node->AddComponent<T>()._init();
        node->SetActive(false);
        ui.uiDic[type] = node;
    }

    engine::World world;
    engine::KeyValueStore* store = nullptr;
    FramePlayer* player = nullptr;
};

void BM_PlayerDateSaveDataDurable(benchmark::State& state)
{
    TempFolder folder;
    Garage garage(std::make_unique<engine::SqliteKeyValueStore>(folder.path));
    int n = 0;
    for (auto _ : state) {
        // A changed balance, so that every save has something to write.
        garage.player->AddGold(++n);
        garage.player->SaveData();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlayerDateSaveDataDurable)->Unit(benchmark::kMicrosecond);

void BM_PlayerDateInitData(benchmark::State& state)
{
    Garage garage(std::make_unique<engine::MemoryKeyValueStore>());
    for (auto _ : state) garage.player->InitData();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlayerDateInitData)->Unit(benchmark::kMicrosecond);

void BM_PlayerDateFrameStep(benchmark::State& state)
{
    Garage garage(std::make_unique<engine::MemoryKeyValueStore>());
    FramePlayer& player = *garage.player;
    for (int i = 0; i < 600; ++i) player.Update(1.0f / 60); // warm: ticks have been paid
    long long frames = 0;
    const long long before = bench::allocations.load();
    for (auto _ : state) {
        player.Update(1.0f / 60);
        ++frames;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(bench::allocations.load() - before) / static_cast<double>(frames ? frames : 1);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlayerDateFrameStep);

} // namespace
