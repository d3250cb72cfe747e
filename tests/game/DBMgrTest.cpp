/*
 * Checks how DBMgr settles at start-up between the local store and the device's cloud object, and
 * how it saves afterwards. A test builds a GameWorld, seeds the store or the cloud, and then runs
 * the start-up, which reads what was seeded. Cloud writes can go on after the start-up has
 * finished, so tests wait for a new "YunId" in the store before they look at the object. Snapshots
 * are compared as whole texts, which makes member order and number format part of what is checked.
 * Outcomes that leave no other trace are read from the captured log.
 */
#include "support/GameFixture.h"

#include "game/data/DBMgr.h"
#include "game/data/PlayerDate.h"

#include "engine/cloud/CloudStore.h"
#include "engine/core/Log.h"
#include "engine/platform/AdvertisingId.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/storage/MemoryKeyValueStore.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <variant>
#include <vector>

using game::DBMgr;
using game_test::GameWorld;
using game_test::GameWorldDef;
using game_test::TempDir;

namespace {

// Log lines for a failed cloud read, a failed write that starts a rebuild, and a failed rebuild.
// Keep them equal to what DBMgr logs: tests also check that a line is absent, and such a check
// would pass unnoticed if the wording drifted apart.
constexpr const char* kReadFailed = "云数据读取异常！！！！";
constexpr const char* kWriteFailed = "云数据保存异常，开始重建！！！！";
constexpr const char* kRebuildFailed = "云数据重建异常！！！！";

// A snapshot as a list of members, so cases can drop or change one.
using Value = std::variant<std::int32_t, double, std::string>;
using Members = std::vector<std::pair<std::string, Value>>;

// What a player who has played a while keeps in the cloud.
Members CloudMembers()
{
    // The order is the one PrefsToJson() writes, because ToText() of this list is compared with
    // StoreText(); a new key needs the same place in both. The C++ type picks the JSON kind, so
    // 5000.0 has to keep its fraction. The reals are ones a float holds exactly, such as 120.5 and
    // 60.25, so they come back from the store unchanged.
    return {
        {"UserId", std::string("1690000000")},
        {"Gold", 5000.0},
        {"Diamond", 12.0},
        {"VideoGetGold", 300.0},
        {"UnlockCarLevel", 7},
        {"PosCarId", std::string("7|5||0|3||||||||")},
        {"RoadId", 4},
        {"CarModelId", std::string("7")},
        {"RanBuyCarId", 3},
        {"CarAllLevel", 20},
        {"LastOutTime", std::string("1699990000")},
        {"PhyNum", 25},
        {"SpeedDoubleSeconds", 120.5},
        {"SpeedThreeSecods", 60.25},
        {"SpeedIsAllDay", 1},
        {"OffLineGetGold", 40.0},
        {"CarPosUnlockLevel", 3},
        {"IsFirstIn", 1},
        {"YunId", std::string("")},
        {"SaveCount", 40},
    };
}

// Different values in every key: what this device has locally.
void SeedLocal(engine::KeyValueStore& store)
{
    // "SaveCount" and "YunId" are left out on purpose of the comparison: the counter reads as 0,
    // so a cloud copy with 40 saves is the newer one, and a test that needs a stored id sets it
    // itself.
    store.SetString("UserId", "1600000000");
    store.SetFloat("Gold", 10.0f);
    store.SetFloat("Diamond", 1.0f);
    store.SetFloat("VideoGetGold", 2.0f);
    store.SetInt("UnlockCarLevel", 2);
    store.SetString("PosCarId", "2|1|||||||||||");
    store.SetInt("RoadId", 2);
    store.SetString("CarModelId", "2");
    store.SetInt("RanBuyCarId", 1);
    store.SetInt("CarAllLevel", 3);
    store.SetString("LastOutTime", "1699999000");
    store.SetInt("PhyNum", 9);
    store.SetFloat("SpeedDoubleSeconds", 0.0f);
    store.SetFloat("SpeedThreeSecods", 5.0f);
    store.SetInt("SpeedIsAllDay", 0);
    store.SetFloat("OffLineGetGold", 0.0f);
    store.SetInt("CarPosUnlockLevel", 1);
    store.SetInt("IsFirstIn", 1);
    store.Commit();
}

engine::JsonDocument ToDocument(const Members& members)
{
    // Members go in one by one in list order, and Write() later gives them back in that order, so
    // a dropped member leaves the rest of the text unchanged.
    engine::JsonDocument doc("test snapshot");
    for (const auto& [key, value] : members)
        std::visit([&, &key = key](const auto& v) {
            // Text is handed over as a string_view, the other two alternatives as they are, so an
            // int32 stays a whole number and a double stays a real in the snapshot.
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) doc.Set(key, std::string_view(v));
            else doc.Set(key, v);
        }, value);
    return doc;
}

std::string ToText(const Members& members) { return ToDocument(members).Write(); }

// The store's 19 keys as snapshot text.
std::string StoreText()
{
    // Reads the live store through DBMgr, so a GameWorld has to be running. The text includes
    // "YunId" and therefore changes once a new id has been filed.
    engine::JsonDocument doc("store");
    DBMgr::Ins().PrefsToJson(doc);
    return doc.Write();
}

// The cloud writes that follow InitDB have landed once the store holds an id
// (the second save is on the worker by then, ahead of any later request).
bool AwaitStoredYunId(GameWorld& game, const std::string& other = {})
{
    // Pass as `other` an id that was in the store before the start-up. Without it the wait would
    // end at once on the old id, for example on "Gone123456" before the rebuild has replaced it.
    return game.PumpUntil([&] {
        const std::string id = game.store->GetString("YunId");
        return !id.empty() && id != other;
    });
}

// A missing object or a missing "data" member comes back as a marker text, so a comparison fails
// with something readable instead of reading an empty optional.
std::string CloudData(GameWorld& game, const std::string& adid = game_test::kDefaultAdId)
{
    auto object = game.CloudFirst(adid);
    return object ? object->Get("data").value_or("<no data>") : "<no object>";
}

// The members outlive the GameWorlds made in a test body. Two worlds built one after the other
// from Def() therefore share one cloud folder, like two launches of the same device, and the log
// covers the whole test.
class DBMgrTest : public ::testing::Test {
protected:
    // Sets no saveDir, so a world made from it starts with an empty store in memory. Tests that
    // need the local save to survive a second launch set a folder themselves.
    GameWorldDef Def() const
    {
        GameWorldDef def;
        def.cloudDir = cloudDir.Path();
        return def;
    }

    TempDir cloudDir;
    engine::log::Capture log;
};

} // namespace

TEST_F(DBMgrTest, FreshInstallStartsEmptyAndFilesANewObjectInTwoSaves)
{
    GameWorld game(Def());
    ASSERT_TRUE(game.RunStartUp());
    DBMgr& db = DBMgr::Ins();
    EXPECT_TRUE(db.isInit);
    EXPECT_FALSE(db.isHaveLeanData);
    EXPECT_EQ(db.data.Count(), 0u) << "no snapshot: a new, empty one";

    // The object's id is known only after the first save has been answered. The second save then
    // puts that id into the snapshot, and the count of 1 below shows that it updated the same
    // object.
    ASSERT_TRUE(AwaitStoredYunId(game));
    const std::string id = game.store->GetString("YunId");
    EXPECT_FALSE(game.memoryStore->HasUncommittedChanges()) << "the id is durable";
    EXPECT_EQ(game.CloudCount(game_test::kDefaultAdId), 1);
    auto object = game.CloudFirst(game_test::kDefaultAdId);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->Id(), id);
    EXPECT_EQ(object->Get("adid"), game_test::kDefaultAdId);
    EXPECT_EQ(object->Get("data"), "{\"YunId\":\"" + id + "\"}") << "a first write holds only the id";
    EXPECT_EQ(db.data.Write(), "{\"YunId\":\"" + id + "\"}");
    EXPECT_FALSE(log.Contains(kReadFailed));
    EXPECT_FALSE(log.Contains(kWriteFailed));
}

TEST_F(DBMgrTest, ReinstallRestoresEveryKeyWithItsKindAndUpdatesTheSameObject)
{
    std::string objectId;
    {
        // This world only puts the object into the shared cloud folder and is gone before the next
        // one starts. The next world has the object but no local values, which is what a reinstall
        // looks like.
        GameWorld seed(Def());
        objectId = seed.PutCloudObject(game_test::kDefaultAdId, ToText(CloudMembers()));
    }
    GameWorld game(Def());
    ASSERT_TRUE(game.RunStartUp());
    DBMgr& db = DBMgr::Ins();
    EXPECT_TRUE(db.isHaveLeanData);
    EXPECT_EQ(db.yunData.Id(), objectId);

    engine::KeyValueStore& store = *game.store;
    EXPECT_EQ(store.GetString("YunId"), objectId);
    EXPECT_FALSE(game.memoryStore->HasUncommittedChanges()) << "the restore is durable";
    // Each key holds its own kind: read as another kind it gives the default.
    for (const auto& [key, value] : CloudMembers()) {
        SCOPED_TRACE(key);
        // The snapshot carries an empty "YunId", while the store gets the id of the object it came
        // from, as checked above.
        if (key == "YunId") continue;
        if (const auto* i = std::get_if<std::int32_t>(&value)) {
            EXPECT_EQ(store.GetInt(key), *i);
            EXPECT_EQ(store.GetString(key), "");
        } else if (const auto* d = std::get_if<double>(&value)) {
            // The store keeps floats, so the snapshot's double has to be narrowed before the two
            // can be equal.
            EXPECT_EQ(store.GetFloat(key), static_cast<float>(*d));
            EXPECT_EQ(store.GetInt(key), 0);
        } else {
            EXPECT_EQ(store.GetString(key), std::get<std::string>(value));
            EXPECT_EQ(store.GetFloat(key), 0.0f);
        }
    }

    // The player data then loads the restored progress.
    game.player.InitData();
    EXPECT_EQ(game.player.Gold(), 5000);
    EXPECT_EQ(game.player.PosCarId()[0], "7");
    EXPECT_EQ(game.player.RoadId(), 4);

    // The found object is written again, not a second one made.
    Members expected = CloudMembers();
    // The id is the one difference from the snapshot that was uploaded. "SaveCount" stays at 40,
    // so restoring does not count as a save.
    for (auto& [key, value] : expected)
        if (key == "YunId") value = objectId;
    // Waiting for "YunId" would prove nothing here, as the restore has already stored it. Requests
    // run in order, so this read comes after the write that the start-up asked for.
    EXPECT_EQ(CloudData(game), ToText(expected));
    EXPECT_EQ(game.CloudCount(game_test::kDefaultAdId), 1);
}

TEST_F(DBMgrTest, LocalDataWithAnIdWinsAndOverwritesItsObject)
{
    GameWorld game(Def());
    const std::string objectId = game.PutCloudObject(game_test::kDefaultAdId, ToText(CloudMembers()));
    SeedLocal(*game.store);
    // A stored id marks the object as this device's own, so the start-up does not read the cloud.
    // The copy's 40 saves against none counted locally make no difference.
    game.store->SetString("YunId", objectId);
    game.store->Commit();
    const std::string local = StoreText();

    ASSERT_TRUE(game.RunInitDB());
    EXPECT_EQ(StoreText(), local) << "the cloud copy was not read";
    EXPECT_FALSE(DBMgr::Ins().isHaveLeanData);
    EXPECT_EQ(DBMgr::Ins().data.Write(), local);
    EXPECT_EQ(CloudData(game), local);
    EXPECT_EQ(game.CloudCount(game_test::kDefaultAdId), 1);
}

TEST_F(DBMgrTest, LocalDataWithoutAnIdIsUploadedAsANewObject)
{
    GameWorld game(Def());
    SeedLocal(*game.store);
    ASSERT_TRUE(game.RunInitDB());
    ASSERT_TRUE(AwaitStoredYunId(game));
    // StoreText() is taken after the wait and so contains the new id. The texts match only if the
    // second save, the one that carries the id, has reached the object too.
    EXPECT_EQ(CloudData(game), StoreText()) << "the local snapshot with its new id";
    EXPECT_NE(StoreText().find("\"UserId\":\"1600000000\""), std::string::npos);
}

TEST_F(DBMgrTest, ALostObjectIsRebuiltUnderANewId)
{
    GameWorld game(Def());
    SeedLocal(*game.store);
    // No object in the cloud has this id, so the write finds its target gone. That is the failure
    // that allows a new object; a write that merely gets no answer does not.
    game.store->SetString("YunId", "Gone123456");
    game.store->Commit();

    ASSERT_TRUE(game.RunInitDB());
    ASSERT_TRUE(AwaitStoredYunId(game, "Gone123456"));
    EXPECT_TRUE(log.Contains(kWriteFailed));
    EXPECT_FALSE(log.Contains(kRebuildFailed));
    const std::string id = game.store->GetString("YunId");
    auto object = game.CloudFirst(game_test::kDefaultAdId);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->Id(), id);
    EXPECT_EQ(object->Get("data"), StoreText());
    EXPECT_EQ(game.CloudCount(game_test::kDefaultAdId), 1);
}

TEST_F(DBMgrTest, AFirstWriteSnapshotFallsBackToLocalValuesAndOverwritesThatObject)
{
    GameWorld game(Def());
    // This is the text a fresh install files: nothing but an id. The other members are missing, so
    // no value is restored, yet the object is still taken as the device's own and overwritten. A
    // spoiled snapshot of a real player is left as it was instead, as the next test checks.
    const std::string objectId = game.PutCloudObject(game_test::kDefaultAdId, "{\"YunId\":\"AnyOld1234\"}");
    SeedLocal(*game.store);
    const std::string local = StoreText();

    ASSERT_TRUE(game.RunInitDB());
    EXPECT_TRUE(log.Contains(kReadFailed));
    // Compared before the wait below, because the landed write adds the id to the store and the
    // texts would then differ.
    EXPECT_EQ(StoreText(), local) << "nothing of the short snapshot was written";
    DBMgr& db = DBMgr::Ins();
    EXPECT_TRUE(db.isHaveLeanData);
    ASSERT_TRUE(db.yunData.IsValid());
    // yunData points at the found object although its snapshot was not usable; this is what makes
    // the upload go to that object and not to a second one.
    EXPECT_EQ(db.yunData.Id(), objectId);

    ASSERT_TRUE(AwaitStoredYunId(game));
    EXPECT_EQ(game.store->GetString("YunId"), objectId) << "the found object is kept";
    EXPECT_EQ(CloudData(game), StoreText());
    EXPECT_EQ(game.CloudCount(game_test::kDefaultAdId), 1);
}

// A snapshot from the cloud is untrusted. One whose shape is wrong is not
// restored at all; one that holds a value the game cannot use is restored
// except for that value, which keeps the local one. Either way the game
// starts and later launches stay sound.
TEST_F(DBMgrTest, BadSnapshotsNeverReachTheStoreHalfWritten)
{
    struct Case {
        const char* name;
        std::function<void(Members&)> spoil;
        // Empty: nothing restored; else the one key that keeps its local value.
        std::string keptKey;
        // Replaces the member list when not empty, for text that Members cannot express, such as
        // broken JSON or a number wider than 32 bits.
        std::string rawText = {};
        // Text the log line shows for the refused value.
        std::string logged = {};
    };
    // Swaps the value together with its kind. A key that is not in the list changes nothing, so a
    // misspelt one leaves the snapshot whole and its case fails. Key and value are captured by
    // copy because the returned function outlives this call.
    const auto set = [](std::string key, Value value) {
        return [key, value](Members& m) {
            for (auto& member : m)
                if (member.first == key) member.second = value;
        };
    };
    // 4294967297 is 2^32 + 1 and does not fit the int32 of Value, so the finished text is edited.
    // Cut down to 32 bits it would read as 1, a believable stage, which is why the case matters.
    // The search text has to match Write() exactly, without spaces; otherwise find() misses and
    // replace() throws.
    std::string wide = ToText(CloudMembers());
    const std::string stage = "\"RoadId\":4,";
    wide.replace(wide.find(stage), stage.size(), "\"RoadId\":4294967297,");
    const auto drop = [](std::string key) {
        return [key](Members& m) { std::erase_if(m, [&](const auto& member) { return member.first == key; }); };
    };
    // An empty key means the shape is wrong (a member is missing, has another kind, or the text is
    // no object), and nothing is restored. A named key means the kind is right but the value is
    // unusable, and only that key keeps its local value. So 100 for "Gold" is refused whole, as a
    // float needs a fraction, while -5.0 costs only the gold. 1e39 exceeds the largest float,
    // about 3.4e38; 3e38 still fits one and is refused as a boost. Each slot ends in "|", so
    // "1|2|3|" has three, not twelve.
    const std::vector<Case> cases = {
        {"missing member", drop("Diamond"), ""},
        {"missing last member", drop("IsFirstIn"), ""},
        {"text for an int", set("RoadId", std::string("3")), ""},
        {"gold as text", set("Gold", std::string("5000")), ""},
        {"stage as a real", set("RoadId", 5.0), ""},
        {"save counter as text", set("SaveCount", std::string("40")), ""},
        {"whole number for a float", set("Gold", std::int32_t{100}), ""},
        {"real for a string", set("CarModelId", 3.0), ""},
        {"not JSON", {}, "", "{\"UserId\":"},
        {"not an object", {}, "", "[1,2,3]"},
        {"car level above the cap", set("UnlockCarLevel", std::int32_t{31}), "UnlockCarLevel"},
        {"negative shop level", set("RanBuyCarId", std::int32_t{-1}), "RanBuyCarId"},
        {"race car not a level", set("CarModelId", std::string("x")), "CarModelId"},
        {"three slots", set("PosCarId", std::string("1|2|3|")), "PosCarId"},
        {"thirteen slots", set("PosCarId", std::string("|||||||||||||")), "PosCarId"},
        {"slot above the cap", set("PosCarId", std::string("31|||||||||||")), "PosCarId"},
        {"negative gold", set("Gold", -5.0), "Gold"},
        {"gold beyond a float", set("Gold", 1e39), "Gold"},
        {"negative offline gold", set("OffLineGetGold", -1.0), "OffLineGetGold"},
        {"time not a number", set("LastOutTime", std::string("soon")), "LastOutTime"},
        {"negative stage", set("RoadId", std::int32_t{-4}), "RoadId"},
        {"stage that overflows when won", set("RoadId", std::int32_t{2147483647}), "RoadId", "", "2147483647"},
        {"stage wider than 32 bits", {}, "RoadId", wide, "4294967297"},
        {"boost far beyond a day", set("SpeedThreeSecods", 3e38), "SpeedThreeSecods", "", "3e+38"},
        {"negative boost", set("SpeedDoubleSeconds", -1.0), "SpeedDoubleSeconds", "", "-1.0"},
        {"shop level above the cap", set("RanBuyCarId", std::int32_t{31}), "RanBuyCarId", "", "31"},
        {"shop level below 1", set("RanBuyCarId", std::int32_t{-5}), "RanBuyCarId", "", "-5"},
        {"energy above the cap", set("PhyNum", std::int32_t{31}), "PhyNum", "", "31"},
        {"score beyond a full board", set("CarAllLevel", std::int32_t{709}), "CarAllLevel", "", "709"},
        {"garage stage beyond the table", set("CarPosUnlockLevel", std::int32_t{9}), "CarPosUnlockLevel", "", "9"},
        {"all-day flag that is not a flag", set("SpeedIsAllDay", std::int32_t{7}), "SpeedIsAllDay", "", "7"},
        {"time before 1970", set("LastOutTime", std::string("-920538997637")), "LastOutTime", "", "-920538997637"},
        {"player id with a line break", set("UserId", std::string("16\n9")), "UserId", "", "16\\n9"},
        {"diamonds beyond the largest decimal", set("Diamond", 1e30), "Diamond", "", "1e+30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets its own cloud folder and world, so no object or stored value of one case
        // can decide the next.
        TempDir cloud;
        GameWorldDef def;
        def.cloudDir = cloud.Path();
        GameWorld game(std::move(def));
        Members members = CloudMembers();
        if (c.spoil) c.spoil(members);
        const std::string objectId =
            game.PutCloudObject(game_test::kDefaultAdId, c.rawText.empty() ? ToText(members) : c.rawText);
        SeedLocal(*game.store);
        const std::string local = StoreText();
        // The fixture's log spans all cases, and a read failure from an earlier one would spoil
        // the check below that no such line was written.
        engine::log::Capture caseLog;

        ASSERT_TRUE(game.RunInitDB());
        if (c.keptKey.empty()) {
            EXPECT_TRUE(caseLog.Contains(kReadFailed));
            EXPECT_TRUE(caseLog.Contains("is refused")) << "the log says why";
            EXPECT_EQ(StoreText(), local);
            // The refused object keeps what it held: the player may still
            // get it back once it can be read.
            EXPECT_EQ(CloudData(game), c.rawText.empty() ? ToText(members) : c.rawText);
            EXPECT_EQ(game.CloudCount(game_test::kDefaultAdId), 1);
            // The id stays empty, so the device does not claim the refused object and a later
            // launch reads the cloud again.
            EXPECT_EQ(game.store->GetString("YunId"), "");
        } else {
            EXPECT_FALSE(caseLog.Contains(kReadFailed));
            EXPECT_TRUE(caseLog.Contains("\"" + c.keptKey + "\"")) << "the kept value is logged";
            if (!c.logged.empty()) {
                EXPECT_TRUE(caseLog.Contains(c.logged)) << "with the value it had";
            }
            // Everything else restored; the snapshot carried on says what the store holds.
            const engine::JsonDocument localDoc = engine::JsonDocument::Parse(local, "local");
            // Expected is the cloud's snapshot with the object's id and, for the refused key, the
            // local value. In "negative stage", for example, "RoadId" ends up as 2 from
            // SeedLocal(), neither the -4 sent nor the 4 of the unspoiled list. The node's kind
            // picks the alternative, so the value is written back as the same kind.
            Members expected = CloudMembers();
            for (auto& [key, value] : expected) {
                if (key == "YunId") value = objectId;
                if (key != c.keptKey) continue;
                const auto node = localDoc[key];
                if (node.IsInt()) value = node.AsInt();
                else if (node.IsDouble()) value = node.AsDouble();
                else value = node.AsString();
            }
            EXPECT_EQ(StoreText(), ToText(expected));
            EXPECT_EQ(DBMgr::Ins().data.Write(), ToText(expected));
        }
        EXPECT_TRUE(DBMgr::Ins().isInit);
        EXPECT_NO_THROW(game.player.InitData()) << "the game loads what the store now holds";
        // Twelve slots must come out whether "PosCarId" was restored or kept, including the cases
        // that sent three or thirteen.
        EXPECT_EQ(game.player.PosCarId().size(), 12u);
    }
}

TEST_F(DBMgrTest, SnapshotTextKeepsTheTableOrderFloatsWithAFractionAndEscapes)
{
    GameWorld game(Def());
    engine::KeyValueStore& store = *game.store;
    store.SetString("UserId", "Zoë\t\"x\"");
    store.SetFloat("Gold", 100.0f);
    // As a double, 0.1f is 0.10000000149011612, and the snapshot shows 15 significant digits of
    // it. Whole values such as 100.0f still get ".0", since a float without a fraction would be
    // refused when the snapshot is restored.
    store.SetFloat("Diamond", 0.1f);
    store.SetString("PosCarId", "||||||||||||");
    // Floats of this size are 8 apart, so 123456789 is stored as 123456792, and that is what the
    // text shows.
    store.SetFloat("SpeedThreeSecods", 123456789.0f);
    store.SetInt("IsFirstIn", 1);
    // Keys that were never set are written too, as 0, 0.0 or an empty text according to their
    // kind. A snapshot therefore has its full set of members, which a restore insists on.
    EXPECT_EQ(StoreText(),
              "{\"UserId\":\"Zo\\u00eb\\t\\\"x\\\"\",\"Gold\":100.0,\"Diamond\":0.100000001490116,\"VideoGetGold\":0.0,"
              "\"UnlockCarLevel\":0,\"PosCarId\":\"||||||||||||\",\"RoadId\":0,\"CarModelId\":\"\",\"RanBuyCarId\":0,"
              "\"CarAllLevel\":0,\"LastOutTime\":\"\",\"PhyNum\":0,\"SpeedDoubleSeconds\":0.0,"
              "\"SpeedThreeSecods\":123456792.0,\"SpeedIsAllDay\":0,\"OffLineGetGold\":0.0,\"CarPosUnlockLevel\":0,"
              "\"IsFirstIn\":1,\"YunId\":\"\",\"SaveCount\":0}");
}

TEST_F(DBMgrTest, AnUnreachableCloudLeavesTheLocalValuesAndLogsEachFailure)
{
    GameWorld game;  // no cloud folder: every request fails
    SeedLocal(*game.store);
    const std::string local = StoreText();
    // The start-up succeeds all the same: a cloud that cannot be reached is logged and does not
    // fail InitDB().
    ASSERT_TRUE(game.RunInitDB());
    EXPECT_TRUE(DBMgr::Ins().isInit);
    EXPECT_EQ(DBMgr::Ins().data.Write(), local);
    EXPECT_TRUE(log.Contains(kReadFailed));
    // Without an answer the device's object is unknown: nothing is written.
    EXPECT_TRUE(log.Contains("nothing is written to the cloud this run"));
    // No rebuild may start here. The device may well have an object that just could not be read,
    // and a new one would stand beside it.
    EXPECT_FALSE(log.Contains(kWriteFailed));
    EXPECT_EQ(game.store->GetString("YunId"), "") << "the next launch tries again";
}

// A device that owns its object writes it without reading; when that write
// fails without proving the object gone, no second object is made.
TEST_F(DBMgrTest, AFailedWriteToTheOwnObjectMakesNoNewOne)
{
    GameWorld game;  // no cloud folder: every request fails
    SeedLocal(*game.store);
    // The stored id sends the write out without a read before it. The failure says nothing about
    // whether that object still exists, so the id has to stay, unlike in the test with the lost
    // object.
    game.store->SetString("YunId", "Mine123456");
    game.store->Commit();
    ASSERT_TRUE(game.RunInitDB());
    // The write fails only after InitDB() may have finished, so the test pumps until its log line
    // appears.
    ASSERT_TRUE(game.PumpUntil([&] { return log.Contains("no new object is made this run"); }));
    EXPECT_FALSE(log.Contains(kWriteFailed));
    EXPECT_FALSE(log.Contains(kRebuildFailed));
    EXPECT_EQ(game.store->GetString("YunId"), "Mine123456");
}

TEST_F(DBMgrTest, AnAdvertisingIdFailureCountsAsACloudFailure)
{
    GameWorldDef def = Def();
    // The cloud object is looked up by the advertising id, so without one there is nothing to ask
    // for. The exception's text has to turn up in the log.
    struct NoId : engine::AdvertisingIdSource {
        std::string Get() override { throw std::runtime_error("no advertising service"); }
    };
    def.makeAdvertisingId = [] { return std::make_unique<NoId>(); };
    GameWorld game(std::move(def));
    ASSERT_TRUE(game.RunInitDB());
    EXPECT_TRUE(log.Contains(kReadFailed));
    EXPECT_TRUE(log.Contains("no advertising service"));
    EXPECT_TRUE(log.Contains("nothing is written to the cloud this run")) << "the device's object is unknown";
    // The cloud folder itself works in this test, so a count of 0 comes from not writing and not
    // from a failing request.
    EXPECT_EQ(game.CloudCount(game_test::kDefaultAdId), 0);
}

TEST_F(DBMgrTest, WithoutASaveStoreInitDBFailsAndTheFileIsLeftAlone)
{
    TempDir saves;
    const auto file = saves / "save.db";
    {
        std::ofstream out(file, std::ios::binary);
        out << "this is not a database";
    }
    GameWorldDef def = Def();
    def.saveDir = saves.Path();
    GameWorld game(std::move(def));
    // The file's content is no database, so opening it fails and the world runs without a store.
    ASSERT_EQ(game.store, nullptr);

    // Called directly because the test needs the task's error. The failure is there as soon as the
    // call returns, with no pumping in between.
    auto task = DBMgr::Ins().InitDB();
    ASSERT_TRUE(task.IsDone());
    ASSERT_TRUE(task.HasError());
    // Get() rethrows the stored error. If it returned, the check in the handler would be skipped;
    // the HasError() check above is what demands a failure.
    try {
        task.Get();
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("DBMgr::InitDB(): the save store could not be opened"), std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(DBMgr::Ins().isInit);
    EXPECT_NO_THROW(game.player.SaveData()) << "nothing is saved while the store is not up";
    // The file has to be the same byte for byte: a save that cannot be opened is neither replaced
    // by a new one nor written to.
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "this is not a database");
}

TEST_F(DBMgrTest, SaveDataAndDeleteAllReachTheDiskAndARefusedCommitIsRetried)
{
    GameWorld game(Def());
    engine::MemoryKeyValueStore& store = *game.memoryStore;
    DBMgr& db = DBMgr::Ins();
    // The value goes into the store right away but stays uncommitted until SaveData(). InitDB() is
    // not needed for this.
    db.SetInt("RoadId", 5);
    store.SetFailCommits(true);
    EXPECT_NO_THROW(db.SaveData());
    EXPECT_TRUE(log.Contains("本地存储保存失败"));
    EXPECT_TRUE(store.HasUncommittedChanges());
    // The refused change is still pending, so the next SaveData() commits it without setting it
    // again. CommitCount() is 1 afterwards, since the refused attempt is not counted.
    store.SetFailCommits(false);
    db.SaveData();
    EXPECT_FALSE(store.HasUncommittedChanges());
    EXPECT_EQ(store.CommitCount(), 1);

    // DeleteAll() commits by itself; no SaveData() follows, and still nothing is pending. The
    // deleted key then reads as 0.
    db.DeleteAll();
    EXPECT_FALSE(store.HasUncommittedChanges());
    EXPECT_EQ(db.GetInt("RoadId"), 0);
}

// Answers that arrive after the World has gone find nothing to touch.
TEST_F(DBMgrTest, CloudAnswersAfterTheWorldHasGoneDoNothing)
{
    // Shared between the test and the cloud store, because the store goes away with the world
    // while the answers have to stay for the test to run.
    struct Held {
        std::vector<std::function<void()>> answers;
    };
    auto held = std::make_shared<Held>();
    // A cloud store that keeps every callback for the test to run later.
    class HeldCloud : public engine::CloudStore {
    public:
        explicit HeldCloud(std::shared_ptr<Held> h) : held(std::move(h)) {}
        void Initialize(std::string, std::string) override {}
        void CountAsync(const engine::CloudQuery&, CountCallback done) override
        {
            // Answers that one object exists, so that the start-up goes on and asks for it.
            held->answers.push_back([done] { done(engine::CloudResult<int>(1)); });
        }
        void FirstAsync(const engine::CloudQuery&, FirstCallback done) override
        {
            held->answers.push_back([done] {
                auto object = engine::CloudObject::WithId("MyData", "Held123456");
                object.Set("data", "{}");
                done(engine::CloudResult<engine::CloudObject>(object));
            });
        }
        void SaveAsync(engine::CloudObject, SaveCallback done) override
        {
            // Saves are held as well, so a write sent after the world has gone would show up as
            // one more entry.
            held->answers.push_back([done] { done(engine::CloudResult<void>()); });
        }
        void Shutdown() override {}

    private:
        std::shared_ptr<Held> held;
    };

    {
        GameWorldDef def;
        def.makeCloud = [held](engine::MainThreadQueue&) { return std::make_unique<HeldCloud>(held); };
        GameWorld game(std::move(def));
        // Started without waiting for the end, since no answer comes until the test runs it.
        auto task = DBMgr::Ins().InitDB();
        ASSERT_EQ(held->answers.size(), 1u) << "the count is asked";
        held->answers.front()();
        ASSERT_EQ(held->answers.size(), 2u) << "then the first object";
    }
    // The instance goes with the world, so the late answers have no DBMgr left to work on.
    EXPECT_EQ(DBMgr::ins, nullptr);
    // Runs the count's answer a second time and the object's answer for the first time. A start-up
    // that went on from either would send a further request and push the size above 2.
    for (auto& answer : held->answers) answer();
    EXPECT_EQ(held->answers.size(), 2u) << "nothing went on after the World had gone";
}

TEST_F(DBMgrTest, QuittingWithACloudWriteInFlightSavesAndEnds)
{
    TempDir saves;
    {
        GameWorldDef def = Def();
        // Puts the local save on disk, where the second world can open it again.
        def.saveDir = saves.Path();
        GameWorld game(std::move(def));
        ASSERT_TRUE(game.RunInitDB());
        game.player.InitData();
        // The test makes no SaveData() call after this, so it is quitting that has to bring stage
        // 9 to the disk.
        game.player.SetRoadId(9);
        // The two saves of the first write are still under way.
        game.world.App().NotifyQuit();
    }
    GameWorldDef def = Def();
    def.saveDir = saves.Path();
    // The store is read without running InitDB(), so the 9 comes from the save file and not from a
    // cloud copy.
    GameWorld again(std::move(def));
    EXPECT_EQ(again.store->GetInt("RoadId"), 9);
}
