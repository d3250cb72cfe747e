// The cloud snapshot restore: any text parsed as a snapshot and handed to
// DBMgr::JsonToPrefs over a store that already holds a local save. A
// snapshot it refuses (JsonError) must leave the store as it was; one it
// takes must leave the store holding exactly what the snapshot now says,
// and the game must then be able to use it: a fresh game starts on those
// values, plays a minute of the garage and a race to its result (the
// autopilot driving, so that it can be won).

#include "FuzzGame.h"
#include "FuzzSupport.h"

#include "game/data/DBMgr.h"

#include "engine/core/Json.h"
#include "engine/storage/MemoryKeyValueStore.h"
#include "engine/world/World.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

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

using Value = std::variant<std::int32_t, float, std::string>;
using Values = std::vector<std::pair<std::string, Value>>;

// The restored values as a fresh game reads them from its store.
std::unique_ptr<engine::KeyValueStore> StoreOf(const Values& values)
{
    auto store = std::make_unique<engine::MemoryKeyValueStore>();
    for (const auto& [key, value] : values) {
        if (const auto* i = std::get_if<std::int32_t>(&value)) store->SetInt(key, *i);
        else if (const auto* f = std::get_if<float>(&value)) store->SetFloat(key, *f);
        else store->SetString(key, std::get<std::string>(value));
    }
    store->Commit();
    return store;
}

// A garage minute and a race, whichever screen the start-up opens. The
// screens may refuse a tap (a panel in the way); what must never happen is
// a crash, a sanitizer report or a reply that is not JSON.
void Play(const Values& values)
{
    fuzz::FuzzGame game({}, StoreOf(values));
    if (!game.WaitForStartUp()) return;
    if (game.IsOpen("GameUI")) {
        game.Send(R"({"cmd":"tap","node":"guideBtn"})");
        game.RunUntilOpen("ResultUI", 3600);
        game.Send(R"({"cmd":"tap","node":"backBtn"})");
    }
    game.Frames(3600);
    // A panel the start-up opened (the offline earnings) takes its award
    // and goes.
    if (game.IsOpen("OffLineUI")) {
        game.Send(R"({"cmd":"tap","node":"OffLineUI/getBtn"})");
        game.Frames(120);
    }
    // The autopilot drifts, so the race can be won and the stage move on.
    game.DriveItself();
    game.Send(R"({"cmd":"tap","node":"beginBtn"})");
    if (game.RunUntilOpen("GameUI", 600)) {
        // The state as an outside driver reads it in the middle of a race.
        game.Frames(120);
        game.State();
        if (game.RunUntilOpen("ResultUI", 7200)) {
            game.Send(R"({"cmd":"tap","node":"getBtn"})");
            game.Send(R"({"cmd":"tap","node":"backBtn"})");
            game.Frames(60);
        }
    }
    game.State();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLogs();
    (void)fuzz::ScratchDir();
    return 0;
}

// Restores the snapshot and checks the store; the values to play on when
// the snapshot was taken.
std::optional<Values> Restore(const std::uint8_t* data, std::size_t size)
{
    engine::World world{engine::WorldDef{DG_RES_DIR, 1, nullptr}};
    world.SetService<engine::KeyValueStore>(std::make_unique<engine::MemoryKeyValueStore>());
    game::DBMgr db(world);
    FillLocalSave(db);
    const std::string before = StoreText(db);

    std::unique_ptr<engine::JsonDocument> snapshot;
    try {
        snapshot = std::make_unique<engine::JsonDocument>(engine::JsonDocument::Parse(fuzz::AsText(data, size), "DBMgr: snapshot"));
    } catch (const engine::JsonError&) {
        return std::nullopt;
    }
    try {
        db.JsonToPrefs(*snapshot);
    } catch (const engine::JsonError&) {
        if (StoreText(db) != before) Fail("a refused snapshot changed the store", StoreText(db));
        return std::nullopt;
    }

    const engine::JsonNode root = snapshot->Root();
    Values values;
    for (const auto& key : game::DBMgr::storedKeys) {
        const engine::JsonNode value = root[key.name];
        const std::string name(key.name);
        switch (key.kind) {
        case Kind::Int:
            if (db.GetInt(key.name) != value.AsInt()) Fail("store and snapshot disagree", name);
            values.emplace_back(name, db.GetInt(key.name));
            break;
        case Kind::Float:
            if (db.GetFloat(key.name) != static_cast<float>(value.AsDouble())) Fail("store and snapshot disagree", name);
            values.emplace_back(name, db.GetFloat(key.name));
            break;
        case Kind::String:
            if (db.GetString(key.name) != value.AsString()) Fail("store and snapshot disagree", name);
            values.emplace_back(name, db.GetString(key.name));
            break;
        }
    }
    return values;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (const std::optional<Values> values = Restore(data, size)) Play(*values);
    return 0;
}
