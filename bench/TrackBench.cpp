// Laying out the longest shipped stage: cold (a fresh World with the tables
// read: floor templates loaded and instantiated, the texture read) and from the
// pool (the previous track taken down and laid again, as between races),
// with the heap allocations of a pooled build. The physics world of a race is
// on throughout, with a car-sized body standing on the lead-in as the race
// car does, so the floors join and leave it as in the game.
//
// The floors are the shipped templates under res/Prefab/Road once they
// exist, else the stand-ins the tests use, named like them.

#include "game/app/ComponentTypes.h"
#include "game/data/CfgMgr.h"
#include "game/track/RoadMgr2.h"

#include "engine/core/Json.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/ResourceStore.h"
#include "engine/world/ComponentRegistry.h"
#include "engine/world/TemplateStore.h"
#include "engine/world/World.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace bench {
// Counted by the program's one operator new (UiBench.cpp).
extern std::atomic<long long> allocations;
} // namespace bench

namespace {

const bool kRealFloors = std::filesystem::exists(DG_RES_DIR "/Prefab/Road/road_end.json");

struct Counter : engine::Component {};

struct Track {
    Track()
        : world(engine::WorldDef{kRealFloors ? std::filesystem::path(DG_RES_DIR)
                                             : std::filesystem::path(DG_RES_DIR "/../tests/data/TrackFixtures"),
                                 7, nullptr}),
          roads(world.GetScene().CreateNode("roads"))
    {
        engine::ComponentRegistry registry;
        game::RegisterComponentTypes(registry);
        // The tables are read here, outside the timing: by the first race
        // the game has read them long before.
        engine::ResourceStore shipped(DG_RES_DIR);
        game::CfgMgr reader(shipped);
        for (const char* table : {"road_new", "floor_group", "floor", "road_texture"}) reader.GetCfg(table);
        game::CfgMgr::Ins().cfgDic.merge(reader.cfgDic);
        if (!kRealFloors) {
            registry.Register<engine::MeshRenderer>("FixtureMeshRenderer");
            registry.Register<Counter>("FixtureEnableCounter");
        }
        world.SetService(std::make_unique<engine::TemplateStore>(world, std::move(registry)));
        game::RoadMgr2::Ins().trackRoot = &roads;
        // The race car's box, where a race starts (GameMgr::startPos).
        engine::Node& car = world.GetScene().CreateNode("car");
        car.SetPosition({-4.93f, 0, -3.61f});
        car.SetEulerAngles({0, 180, 0});
        car.AddComponent<engine::BoxCollider>(engine::Vec3{1.776f, 0.84f, 3.36f}, engine::Vec3{0, 0.42f, 0});
        car.AddComponent<engine::RigidBody>().SetFreezeRotation(true);
    }

    engine::World world;
    engine::Node& roads;
    engine::PhysicsWorld& physics = engine::PhysicsWorld::Install(world);
};

// The stage with the most floors, and that count (lead-in and end included).
std::pair<int, int> LongestStage()
{
    Track t;
    game::CfgMgr& cfg = game::CfgMgr::Ins();
    const engine::JsonNode stages = cfg.GetCfg("road_new");
    const engine::JsonNode groups = cfg.GetCfg("floor_group");
    std::pair<int, int> best{1, 0};
    for (int id = 1; id <= static_cast<int>(stages.Count()); ++id) {
        const engine::JsonNode row = stages[std::to_string(id)];
        int floors = 3;
        for (int b = 1; b <= static_cast<int>(row.Count()) - 2; ++b)
            floors += static_cast<int>(groups[std::to_string(row["block" + std::to_string(b)].AsInt() % 100)].Count()) - 2;
        if (floors > best.second) best = {id, floors};
    }
    return best;
}

void BM_TrackBuildCold(benchmark::State& state)
{
    const auto [stage, floors] = LongestStage();
    for (auto _ : state) {
        state.PauseTiming();
        auto track = std::make_optional<Track>();
        state.ResumeTiming();
        game::RoadMgr2::Ins().CreateRoad(stage);
        benchmark::DoNotOptimize(game::RoadMgr2::Ins().floorList.data());
        state.PauseTiming();
        track.reset();
        state.ResumeTiming();
    }
    state.counters["stage"] = stage;
    state.counters["floors"] = floors;
    state.SetItemsProcessed(state.iterations() * floors);
}
BENCHMARK(BM_TrackBuildCold)->Unit(benchmark::kMicrosecond);

void BM_TrackBuildFromPool(benchmark::State& state)
{
    const auto [stage, floors] = LongestStage();
    Track track;
    game::RoadMgr2& road = game::RoadMgr2::Ins();
    road.CreateRoad(stage);
    long long allocs = 0;
    for (auto _ : state) {
        const long long before = bench::allocations.load();
        road.ClearFloor();
        road.CreateRoad(stage);
        allocs += bench::allocations.load() - before;
        benchmark::DoNotOptimize(road.floorList.data());
    }
    state.counters["stage"] = stage;
    state.counters["floors"] = floors;
    state.counters["allocs/build"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * floors);
}
BENCHMARK(BM_TrackBuildFromPool)->Unit(benchmark::kMicrosecond);

// The same with the first physics step after the build, which catches up
// with the floors that came and went, as in the first frame of a race.
void BM_TrackBuildFromPoolWithPhysics(benchmark::State& state)
{
    const auto [stage, floors] = LongestStage();
    Track track;
    engine::PhysicsWorld& physics = track.physics;
    game::RoadMgr2& road = game::RoadMgr2::Ins();
    road.CreateRoad(stage);
    physics.Step(1.0f / 60, 1.0f / 60);
    for (auto _ : state) {
        road.ClearFloor();
        road.CreateRoad(stage);
        physics.Step(1.0f / 60, 1.0f / 60);
        benchmark::DoNotOptimize(road.floorList.data());
    }
    state.counters["stage"] = stage;
    state.counters["floors"] = floors;
    state.counters["bodies"] = static_cast<double>(physics.BodyCount());
    state.counters["simulated"] = static_cast<double>(physics.SimulatedBodyCount());
    state.SetItemsProcessed(state.iterations() * floors);
}
BENCHMARK(BM_TrackBuildFromPoolWithPhysics)->Unit(benchmark::kMicrosecond);

} // namespace
