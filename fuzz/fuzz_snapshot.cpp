// The cloud snapshot restore: any text parsed as a snapshot and handed to
// DBMgr::JsonToPrefs over a store that already holds a local save. A
// snapshot it refuses (JsonError) must leave the store as it was; one it
// takes must leave the store holding exactly what the snapshot now says.

#include "FuzzSupport.h"

#include "game/data/DBMgr.h"

#include "engine/core/Json.h"
#include "engine/storage/MemoryKeyValueStore.h"
#include "engine/world/World.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using Kind = game::DBMgr::Kind;

// A save as a player a few races in would have it.
void FillLocalSave(game::DBMgr& db)
{
    db.SetString("UserId", "local-user");
    db.SetFloat("Gold", 1250.5f);
    db.SetFloat("Diamond", 30.0f);
    db.SetFloat("VideoGetGold", 0.0f);
    db.SetInt("UnlockCarLevel", 4);
    db.SetString("PosCarId", "1|2|0|||||||||");
    db.SetInt("RoadId", 3);
    db.SetString("CarModelId", "2");
    db.SetInt("RanBuyCarId", 1);
    db.SetInt("CarAllLevel", 9);
    db.SetString("LastOutTime", "1700000000");
    db.SetInt("PhyNum", 5);
    db.SetFloat("SpeedDoubleSeconds", 0.0f);
    db.SetFloat("SpeedThreeSecods", 12.5f);
    db.SetInt("SpeedIsAllDay", 0);
    db.SetFloat("OffLineGetGold", 10.0f);
    db.SetInt("CarPosUnlockLevel", 2);
    db.SetInt("IsFirstIn", 1);
    db.SetString("YunId", "abc123");
    db.SaveData();
}

std::string StoreText(game::DBMgr& db)
{
    engine::JsonDocument out("store");
    db.PrefsToJson(out);
    return out.Write();
}

[[noreturn]] void Fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLogs();
    (void)fuzz::ScratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    engine::World world{engine::WorldDef{DG_RES_DIR, 1, nullptr}};
    world.SetService<engine::KeyValueStore>(std::make_unique<engine::MemoryKeyValueStore>());
    game::DBMgr db;
    FillLocalSave(db);
    const std::string before = StoreText(db);

    std::unique_ptr<engine::JsonDocument> snapshot;
    try {
        snapshot = std::make_unique<engine::JsonDocument>(engine::JsonDocument::Parse(fuzz::AsText(data, size), "DBMgr: snapshot"));
    } catch (const engine::JsonError&) {
        return 0;
    }
    try {
        db.JsonToPrefs(*snapshot);
    } catch (const engine::JsonError&) {
        if (StoreText(db) != before) Fail("a refused snapshot changed the store", StoreText(db));
        return 0;
    }

    const engine::JsonNode root = snapshot->Root();
    for (const auto& key : game::DBMgr::storedKeys) {
        const engine::JsonNode value = root[key.name];
        const std::string name(key.name);
        switch (key.kind) {
        case Kind::Int:
            if (db.GetInt(key.name) != value.AsInt()) Fail("store and snapshot disagree", name);
            break;
        case Kind::Float:
            if (db.GetFloat(key.name) != static_cast<float>(value.AsDouble())) Fail("store and snapshot disagree", name);
            break;
        case Kind::String:
            if (db.GetString(key.name) != value.AsString()) Fail("store and snapshot disagree", name);
            break;
        }
    }
    return 0;
}
