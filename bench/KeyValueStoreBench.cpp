#include "engine/storage/SqliteKeyValueStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "dg-kv-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
    }
    ~TempFolder() { fs::remove_all(path); }
    fs::path path;
};

constexpr const char* intKeys[] = {"UnlockCarLevel", "RoadId", "RanBuyCarId", "CarAllLevel", "PhyNum",
                                   "SpeedIsAllDay", "CarPosUnlockLevel", "IsFirstIn"};
constexpr const char* floatKeys[] = {"Gold", "Diamond", "VideoGetGold", "SpeedDoubleSeconds", "SpeedThreeSecods",
                                     "OffLineGetGold"};
constexpr const char* stringKeys[] = {"UserId", "PosCarId", "CarModelId", "LastOutTime", "YunId"};

// The player data's save: nineteen writes, the garage layout the longest.
void WriteSave(engine::KeyValueStore& store, int generation)
{
    for (const char* key : intKeys) store.SetInt(key, generation);
    for (const char* key : floatKeys) store.SetFloat(key, static_cast<float>(generation) * 1.5f);
    std::string text = std::to_string(1700000000 + generation);
    for (const char* key : stringKeys) store.SetString(key, text);
    store.SetString("PosCarId", "12|11|10|9|8|7|6|5|4|3|2|0|");
}

// A full save as the pause or quit of the app makes it: 19 writes and the
// commit, which waits for the disk.
void BM_KeyValueSave(benchmark::State& state)
{
    TempFolder folder;
    engine::SqliteKeyValueStore store(folder.path);
    int generation = 0;
    for (auto _ : state) {
        WriteSave(store, ++generation);
        store.Commit();
    }
    state.SetItemsProcessed(state.iterations() * 19);
}
BENCHMARK(BM_KeyValueSave)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The nineteen reads of the start-up, from a store that did not write them,
// so every read goes to the database.
void BM_KeyValueLoad(benchmark::State& state)
{
    TempFolder folder;
    {
        engine::SqliteKeyValueStore writer(folder.path);
        WriteSave(writer, 7);
        writer.Commit();
    }
    engine::SqliteKeyValueStore store(folder.path);
    for (auto _ : state) {
        for (const char* key : intKeys) benchmark::DoNotOptimize(store.GetInt(key));
        for (const char* key : floatKeys) benchmark::DoNotOptimize(store.GetFloat(key));
        for (const char* key : stringKeys) benchmark::DoNotOptimize(store.GetString(key));
    }
    state.SetItemsProcessed(state.iterations() * 19);
}
BENCHMARK(BM_KeyValueLoad)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
