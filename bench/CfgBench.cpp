#include "game/data/CfgMgr.h"

#include "engine/core/Json.h"
#include "engine/resources/ResourceStore.h"
#include "engine/world/World.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// What a reader does on each use: fetch the table, pick the row by id and
// read one typed column. Row ids cycle over the table, so the row scan is
// averaged over the whole table.
void BM_CfgCachedLookup(benchmark::State& state)
{
    engine::World world(engine::WorldDef{DG_RES_DIR, 0, nullptr});
    game::CfgMgr& mgr = game::CfgMgr::Ins();
    const int rows = static_cast<int>(mgr.GetCfg("car_attr").Count());
    int id = 0;
    double sum = 0;
    for (auto _ : state) {
        id = id % rows + 1;
        sum += game::CfgMgr::Ins().GetCfg("car_attr")[std::to_string(id)]["max_speed"].AsDouble();
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_CfgCachedLookup);

// The largest table (80 stages): the row scan is longest here.
void BM_CfgCachedStageBlock(benchmark::State& state)
{
    engine::World world(engine::WorldDef{DG_RES_DIR, 0, nullptr});
    game::CfgMgr& mgr = game::CfgMgr::Ins();
    const int rows = static_cast<int>(mgr.GetCfg("road_new").Count());
    int id = 0;
    long sum = 0;
    for (auto _ : state) {
        id = id % rows + 1;
        sum += mgr.GetCfg("road_new")[std::to_string(id)]["block1"].AsInt() % 100;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_CfgCachedStageBlock);

// First request of a table: read the file and parse it.
void BM_CfgColdLoad(benchmark::State& state)
{
    const engine::ResourceStore store(DG_RES_DIR);
    const char* table = state.range(0) == 0 ? "car_attr" : "road_new";
    const std::size_t bytes = store.LoadText(std::string("Cfg/") + table).size();
    for (auto _ : state) {
        game::CfgMgr mgr(store);
        benchmark::DoNotOptimize(mgr.GetCfg(table).Count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.SetLabel(table);
}
BENCHMARK(BM_CfgColdLoad)->Arg(0)->Arg(1);

// Parsing alone, from text already in memory.
void BM_JsonParse(benchmark::State& state)
{
    const engine::ResourceStore store(DG_RES_DIR);
    const std::string text = store.LoadText("Cfg/road_new");
    for (auto _ : state) {
        engine::JsonDocument doc = engine::JsonDocument::Parse(text, "road_new", {"row", "column"});
        benchmark::DoNotOptimize(doc.Count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonParse);

} // namespace
