// A race, headless with real physics, on the longest stage with the
// autopilot at the wheel: one frame (physics and every component's step),
// against the time Bullet's own step takes inside those frames, and a whole
// race as a multiple of real time. Reported: time per frame and the heap
// allocations a racing frame makes (there should be none).

#include "bench/LongestStage.h"
#include "bench/Percentile.h"

#include "game/app/GameApp.h"
#include "game/app/GameMgr.h"
#include "game/data/DBMgr.h"
#include "game/data/PlayerDate.h"
#include "game/driving/Autopilot.h"
#include "game/driving/Player.h"
#include "game/ui/UIMgr.h"

#include "engine/adnet/ScriptedAdNetwork.h"
#include "engine/audio/SilentAudioDevice.h"
#include "engine/cloud/LocalCloudStore.h"
#include "engine/core/Log.h"
#include "engine/core/UtcClock.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/AdvertisingId.h"
#include "engine/scene/Node.h"
#include "engine/storage/MemoryKeyValueStore.h"
#include "engine/world/World.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace bench {
extern std::atomic<long long> allocations;
}

namespace {

constexpr float kFrame = 1.0f / 60;
const char* const kCar = "30";

bool Open(game::UIType type) { return game::UIMgr::ins && game::UIMgr::ins->GetUI(type); }

// The whole game from its start scene, on a save in memory, past its
// start-up; then parked in the garage.
struct Race {
    std::filesystem::path cloudDir;
    std::unique_ptr<engine::World> world;
    int stage = 1;

    Race()
    {
        engine::log::SetConsoleLevel(engine::log::Level::Error);
        std::string pattern = (std::filesystem::temp_directory_path() / "race-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("RaceBench: no scratch folder");
        cloudDir = pattern;
        engine::WorldDef def;
        def.resourceRoot = DG_RES_DIR;
        def.seed = 1;
        def.utcClock = std::make_unique<engine::ManualUtcClock>(1'700'000'000LL * engine::kTicksPerSecond);
        world = std::make_unique<engine::World>(std::move(def));
        game::GameServices services;
        services.headless = true;
        services.store = std::make_unique<engine::MemoryKeyValueStore>();
        services.cloud = std::make_unique<engine::LocalCloudStore>(engine::LocalCloudStoreDef{cloudDir}, world->MainQueue());
        services.advertisingId = std::make_unique<engine::FixedAdvertisingId>("race-bench");
        services.adNetwork = std::make_unique<engine::ScriptedAdNetwork>(world->MainQueue());
        services.audio = std::make_unique<engine::SilentAudioDevice>(world->Resources());
        game::InstallGameServices(*world, std::move(services));
        engine::Node& scene = game::LoadStartScene(*world);
        scene.CreateChild("Autopilot")->AddComponent<game::Autopilot>();
        for (int i = 0; i < 60 * 30 && !(game::DBMgr::Ins().isInit && (Open(game::UIType::MainUI) || Open(game::UIType::GameUI))); ++i) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int i = 0; i < 600; ++i) Frame();
        End();
        stage = bench::LongestStage();
    }
    ~Race()
    {
        world.reset();
        std::error_code ignored;
        std::filesystem::remove_all(cloudDir, ignored);
    }

    void Frame() { world->Step(kFrame); }

    // From the garage to "Go!".
    void Start()
    {
        game::PlayerDate::ins->SetRoadId(stage);
        game::PlayerDate::ins->SetIsFirstIn(1);
        game::GameMgr::ins->isRevive = false;
        game::GameMgr::ins->StartGame(kCar);
        for (int i = 0; i < 600 && !game::GameMgr::ins->isPlay; ++i) Frame();
        if (!game::GameMgr::ins->isPlay) throw std::runtime_error("RaceBench: the race never started");
    }
    bool Live() const
    {
        const game::GameMgr& mgr = *game::GameMgr::ins;
        return mgr.isPlay && mgr.player && !mgr.player->isFinish();
    }
    // Lets the race reach its result screen, then back to the garage.
    void End()
    {
        for (int i = 0; i < 600 && !Open(game::UIType::ResultUI) && !Open(game::UIType::ReviveUI) && game::GameMgr::ins->player; ++i) Frame();
        for (game::UIType t : {game::UIType::ReviveUI, game::UIType::ResultUI, game::UIType::PauseUI, game::UIType::GameUI})
            if (Open(t)) game::UIMgr::ins->CloseUI(t);
        if (game::PlayerDate::ins->RanBuyCarId() < 1) game::PlayerDate::ins->SetRanBuyCarId(1);
        game::GameMgr::ins->CloseGame();
        world->Time().SetTimeScale(1);
        Frame();
    }
};

// The reference is Bullet's own step in the same race: a second pass over
// as many frames of the same stage, car and autopilot times only what Bullet
// does inside each frame (timing it in the first pass would add the clock's
// cost to the frame). The ratio is what the engine and the game add around
// the physics: following nodes, contacts, every component's step, the UI.
void BM_RaceFrame(benchmark::State& state)
{
    Race race;
    race.Start();
    // Warm: a few seconds in, past the first corners.
    for (int i = 0; i < 300; ++i) race.Frame();
    long long frameAllocations = 0;
    long long frames = 0;
    double frameSeconds = 0;
    std::vector<float> frameMicros;
    frameMicros.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        if (!race.Live()) {
            // A new race now and then is not the frame's own cost.
            state.PauseTiming();
            race.End();
            race.Start();
            state.ResumeTiming();
        }
        const long long allocationsBefore = bench::allocations.load();
        const auto start = std::chrono::steady_clock::now();
        race.Frame();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        frameSeconds += seconds;
        frameMicros.push_back(static_cast<float>(seconds * 1e6));
        frameAllocations += bench::allocations.load() - allocationsBefore;
        ++frames;
    }

    race.End();
    race.Start();
    for (int i = 0; i < 300; ++i) race.Frame();
    std::vector<float> bulletMicros;
    bulletMicros.reserve(frameMicros.size());
    double bulletSeconds = 0;
    for (long long i = 0; i < frames; ++i) {
        if (!race.Live()) {
            race.End();
            race.Start();
        }
        engine::PhysicsWorld& now = *engine::PhysicsWorld::Find(race.world.get());
        now.TimeBulletSteps(true);
        const double before = now.BulletStepSeconds();
        race.Frame();
        const double seconds = now.BulletStepSeconds() - before;
        now.TimeBulletSteps(false);
        bulletSeconds += seconds;
        bulletMicros.push_back(static_cast<float>(seconds * 1e6));
    }

    const double n = static_cast<double>(frames ? frames : 1);
    state.counters["allocs/frame"] = static_cast<double>(frameAllocations) / n;
    // The ratio weighs all the work: total frame time over total Bullet
    // time (Bullet's cost is skewed, a frame with new contacts costs more,
    // so a ratio of medians would flatter neither side fairly).
    state.counters["median_us"] = bench::Percentile(frameMicros, 0.5);
    state.counters["p99_us"] = bench::Percentile(frameMicros, 0.99);
    state.counters["mean_us"] = frameSeconds / n * 1e6;
    state.counters["bullet_median_us"] = bench::Percentile(bulletMicros, 0.5);
    state.counters["bullet_us"] = bulletSeconds / n * 1e6;
    state.counters["x_bullet"] = bulletSeconds > 0 ? frameSeconds / bulletSeconds : 0;
    state.counters["stage"] = race.stage;
    state.counters["bodies"] = static_cast<double>(engine::PhysicsWorld::Find(race.world.get())->BodyCount());
    race.End();
    state.SetItemsProcessed(state.iterations());
}
// Fixed counts: each run builds the game afresh (only one World may live at
// a time, and the benchmarks after these build their own).
BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMicrosecond)->Iterations(200000);

// Start to end floor, every frame simulated as fast as it goes.
void BM_WholeRace(benchmark::State& state)
{
    Race race;
    double gameSeconds = 0;
    double wallSeconds = 0;
    for (auto _ : state) {
        race.Start();
        const auto t0 = std::chrono::steady_clock::now();
        int frames = 0;
        while (race.Live() && frames < 60 * 600) {
            race.Frame();
            ++frames;
        }
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        gameSeconds += frames * static_cast<double>(kFrame);
        state.PauseTiming();
        race.End();
        state.ResumeTiming();
    }
    state.counters["race_s"] = gameSeconds / static_cast<double>(state.iterations());
    state.counters["x_realtime"] = wallSeconds > 0 ? gameSeconds / wallSeconds : 0;
}
BENCHMARK(BM_WholeRace)->Unit(benchmark::kMillisecond)->Iterations(12);

} // namespace
