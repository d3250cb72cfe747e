// A race, headless with real physics, on the longest stage with the
// autopilot at the wheel: one frame (physics and every component's step),
// against the time Bullet's own step takes inside those frames, and a whole
// race as a multiple of real time. Reported: time per frame and the heap
// allocations a racing frame makes (there should be none).

#include "bench/LongestStage.h"
#include "bench/Percentile.h"
#include "support/StartSceneGame.h"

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
    std::unique_ptr<game_test::StartSceneGame> game;
    engine::World* world = nullptr;
    int stage = 1;

    Race()
    {
        engine::log::SetConsoleLevel(engine::log::Level::Error);
        game_test::StartSceneDef def;
        def.services.adId = "race-bench";
        def.moreServices = [](engine::World& w, game::GameServices& services) {
            services.adNetwork = std::make_unique<engine::ScriptedAdNetwork>(w.MainQueue());
        };
        def.autopilot = true;
        game = std::make_unique<game_test::StartSceneGame>(std::move(def));
        world = &game->World();
        if (!game->RunStartUp(60 * 30)) throw std::runtime_error("RaceBench: the game never started up");
        for (int i = 0; i < 600; ++i) Frame();
        End();
        stage = bench::LongestStage();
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
    // Frames until the race has handed over to its result (or revive)
    // screen; the frames run.
    int ToResult()
    {
        int frames = 0;
        for (; frames < 600 && !Open(game::UIType::ResultUI) && !Open(game::UIType::BoxRewardUI) &&
               !Open(game::UIType::ReviveUI) && game::GameMgr::ins->player;
             ++frames)
            Frame();
        return frames;
    }
    // Back to the garage, as the result screen's button takes the player.
    void Close()
    {
        for (game::UIType t : {game::UIType::ReviveUI, game::UIType::BoxRewardUI, game::UIType::ResultUI,
                               game::UIType::PauseUI, game::UIType::GameUI})
            if (Open(t)) game::UIMgr::ins->CloseUI(t);
        if (game::PlayerDate::ins->RanBuyCarId() < 1) game::PlayerDate::ins->SetRanBuyCarId(1);
        game::GameMgr::ins->CloseGame();
        world->Time().SetTimeScale(1);
        Frame();
    }
    // Lets the race reach its result screen, then back to the garage.
    void End()
    {
        ToResult();
        Close();
    }
};

// The reference is Bullet's own step inside the very frames measured: the
// physics world clocks each of its steps while the frame is clocked around
// it, so both sides see the same contacts, the same cache and the same load.
// The ratio is what the engine and the game add around the physics:
// following nodes, contacts, every component's step, the UI. The two reads
// of the clock round each Bullet step are counted in the frame (about 40 ns),
// so the ratio errs against the frame, never for it.
void BM_RaceFrame(benchmark::State& state)
{
    Race race;
    race.Start();
    // Warm: a few seconds in, past the first corners.
    for (int i = 0; i < 300; ++i) race.Frame();
    long long frameAllocations = 0;
    long long frames = 0;
    double frameSeconds = 0;
    double bulletSeconds = 0;
    std::vector<float> frameMicros;
    std::vector<float> bulletMicros;
    std::vector<float> ratios;
    frameMicros.reserve(static_cast<std::size_t>(state.max_iterations));
    bulletMicros.reserve(static_cast<std::size_t>(state.max_iterations));
    ratios.reserve(static_cast<std::size_t>(state.max_iterations));
    engine::PhysicsWorld* physics = engine::PhysicsWorld::Find(race.world);
    physics->TimeBulletSteps(true);
    for (auto _ : state) {
        if (!race.Live()) {
            // A new race now and then is not the frame's own cost.
            state.PauseTiming();
            race.End();
            race.Start();
            physics = engine::PhysicsWorld::Find(race.world);
            physics->TimeBulletSteps(true);
            state.ResumeTiming();
        }
        const long long allocationsBefore = bench::allocations.load();
        const double bulletBefore = physics->BulletStepSeconds();
        const auto start = std::chrono::steady_clock::now();
        race.Frame();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double bullet = physics->BulletStepSeconds() - bulletBefore;
        frameAllocations += bench::allocations.load() - allocationsBefore;
        frameSeconds += seconds;
        bulletSeconds += bullet;
        frameMicros.push_back(static_cast<float>(seconds * 1e6));
        bulletMicros.push_back(static_cast<float>(bullet * 1e6));
        if (bullet > 0) ratios.push_back(static_cast<float>(seconds / bullet));
        ++frames;
    }
    physics->TimeBulletSteps(false);

    const double n = static_cast<double>(frames ? frames : 1);
    state.counters["allocs/frame"] = static_cast<double>(frameAllocations) / n;
    state.counters["median_us"] = bench::Percentile(frameMicros, 0.5);
    state.counters["p99_us"] = bench::Percentile(frameMicros, 0.99);
    state.counters["mean_us"] = frameSeconds / n * 1e6;
    state.counters["bullet_median_us"] = bench::Percentile(bulletMicros, 0.5);
    state.counters["bullet_us"] = bulletSeconds / n * 1e6;
    // The ratio weighs all the work: total frame time over total Bullet
    // time in the same frames (Bullet's cost is skewed, a frame with new
    // contacts costs more). The median of the frames' own ratios beside it
    // shows how much a preempted frame or two moved the total.
    state.counters["x_bullet"] = bulletSeconds > 0 ? frameSeconds / bulletSeconds : 0;
    state.counters["x_bullet_median"] = bench::Percentile(ratios, 0.5);
    state.counters["stage"] = race.stage;
    state.counters["bodies"] = static_cast<double>(engine::PhysicsWorld::Find(race.world)->BodyCount());
    state.counters["simulated"] = static_cast<double>(engine::PhysicsWorld::Find(race.world)->SimulatedBodyCount());
    race.End();
    state.SetItemsProcessed(state.iterations());
}
// Fixed counts: each run builds the game afresh (only one World may live at
// a time, and the benchmarks after these build their own).
BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMicrosecond)->Iterations(200000);

// The play button in the real game: the longest track laid from the pool
// (the last race's floors back first), the car placed, the HUD opened, and
// the first frame after it, whose physics step takes the new floors in.
void BM_RaceStart(benchmark::State& state)
{
    Race race;
    game::PlayerDate::ins->SetRoadId(race.stage);
    game::PlayerDate::ins->SetIsFirstIn(1);
    game::GameMgr::ins->StartGame(kCar);
    race.Frame();
    race.Close();
    double bodies = 0, simulated = 0;
    for (auto _ : state) {
        game::PlayerDate::ins->SetRoadId(race.stage);
        game::GameMgr::ins->isRevive = false;
        game::GameMgr::ins->StartGame(kCar);
        race.Frame();
        state.PauseTiming();
        const engine::PhysicsWorld& physics = *engine::PhysicsWorld::Find(race.world);
        bodies = static_cast<double>(physics.BodyCount());
        simulated = static_cast<double>(physics.SimulatedBodyCount());
        race.Close();
        state.ResumeTiming();
    }
    state.counters["stage"] = race.stage;
    state.counters["bodies"] = bodies;
    state.counters["simulated"] = simulated;
}
BENCHMARK(BM_RaceStart)->Unit(benchmark::kMicrosecond)->Iterations(300);

// One race as a player has it, every frame simulated as fast as it goes:
// the garage's play button (the track laid from the pool, the car placed),
// the countdown, the race from "Go!" to the end floor, the car braking to a
// stop and the wait for the result screen, and the way back to the garage
// (the floors back to the pool). x_realtime is the racing alone ("Go!" to
// the end floor, race_s) over the wall time of all of it; x_simulated
// counts every frame simulated (countdown and result wait too).
void BM_WholeRace(benchmark::State& state)
{
    Race race;
    double raceSeconds = 0;
    double simulatedSeconds = 0;
    double wallSeconds = 0;
    for (auto _ : state) {
        const int before = static_cast<int>(race.world->Time().FrameCount());
        const auto t0 = std::chrono::steady_clock::now();
        race.Start();
        int frames = 0;
        while (race.Live() && frames < 60 * 600) {
            race.Frame();
            ++frames;
        }
        race.ToResult();
        race.Close();
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        raceSeconds += frames * static_cast<double>(kFrame);
        simulatedSeconds += static_cast<double>(static_cast<int>(race.world->Time().FrameCount()) - before) * kFrame;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["race_s"] = raceSeconds / n;
    state.counters["simulated_s"] = simulatedSeconds / n;
    state.counters["x_realtime"] = wallSeconds > 0 ? raceSeconds / wallSeconds : 0;
    state.counters["x_simulated"] = wallSeconds > 0 ? simulatedSeconds / wallSeconds : 0;
}
BENCHMARK(BM_WholeRace)->Unit(benchmark::kMillisecond)->Iterations(12);

} // namespace
