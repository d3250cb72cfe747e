// Which of the local save and the device's cloud object wins, and when the
// cloud may be written at all, through the embedded store with a server
// that hangs or loses answers at chosen points.

#include "support/GameFixture.h"

#include "game/data/DBMgr.h"
#include "game/data/PlayerDate.h"

#include "engine/cloud/LocalCloudStore.h"
#include "engine/core/Log.h"
#include "engine/storage/KeyValueStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using engine::CloudError;
using engine::CloudErrorKind;
using game::DBMgr;
using game_test::GameWorld;
using game_test::GameWorldDef;
using game_test::kDefaultAdId;
using game_test::TempDir;

namespace {

// Where the server lets a request down.
enum class Cut {
    None,
    Hang,        // the request never reaches the store and nothing answers
    ReplyLost,   // the store has it, the answer never comes
    FailStored,  // the store has it, the answer is an error of `kind`
};

struct Script {
    bool readsHang = false; // count and first answer a time-out
    int cutSave = -1;       // which save (from 0) the cut hits
    Cut cut = Cut::None;
    CloudErrorKind kind = CloudErrorKind::Timeout;
    int saves = 0;
};

// The embedded store behind a server that follows the script.
class ScriptedCloud : public engine::CloudStore {
public:
    ScriptedCloud(const std::filesystem::path& folder, engine::MainThreadQueue& queue, std::shared_ptr<Script> script)
        : inner(engine::LocalCloudStoreDef{folder}, queue), script(std::move(script))
    {
    }
    void Initialize(std::string appId, std::string key) override { inner.Initialize(std::move(appId), std::move(key)); }
    void CountAsync(const engine::CloudQuery& query, CountCallback done) override
    {
        inner.CountAsync(query, [s = script, done](engine::CloudResult<int> r) {
            if (s->readsHang) return done(CloudError{CloudErrorKind::Timeout, 0, 0, "test: the server hangs"});
            done(std::move(r));
        });
    }
    void FirstAsync(const engine::CloudQuery& query, FirstCallback done) override
    {
        inner.FirstAsync(query, [s = script, done](engine::CloudResult<engine::CloudObject> r) {
            if (s->readsHang) return done(CloudError{CloudErrorKind::Timeout, 0, 0, "test: the server hangs"});
            done(std::move(r));
        });
    }
    void SaveAsync(engine::CloudObject object, SaveCallback done) override
    {
        if (script->saves++ != script->cutSave || script->cut == Cut::None) return inner.SaveAsync(object, done);
        switch (script->cut) {
        case Cut::Hang: return;
        case Cut::ReplyLost: return inner.SaveAsync(object, [](engine::CloudResult<void>) {});
        case Cut::FailStored:
            return inner.SaveAsync(object, [done, kind = script->kind](engine::CloudResult<void>) {
                done(CloudError{kind, 0, 0, "test: the answer was lost"});
            });
        case Cut::None: break;
        }
    }
    void Shutdown() override { inner.Shutdown(); }

private:
    engine::LocalCloudStore inner;
    std::shared_ptr<Script> script;
};

GameWorldDef ScriptedDef(const TempDir& cloudDir, const TempDir& saveDir, std::shared_ptr<Script> script)
{
    GameWorldDef def;
    def.cloudDir = cloudDir.Path();
    def.saveDir = saveDir.Path();
    def.makeCloud = [folder = cloudDir.Path(), script](engine::MainThreadQueue& queue) {
        return std::make_unique<ScriptedCloud>(folder, queue, script);
    };
    return def;
}

GameWorldDef PlainDef(const TempDir& cloudDir, const TempDir& saveDir)
{
    GameWorldDef def;
    def.cloudDir = cloudDir.Path();
    def.saveDir = saveDir.Path();
    return def;
}

// A snapshot of a player on stage `roadId` with `saves` saves behind it
// (no counter at all when saves is empty: an object from before it).
std::string Snapshot(int roadId, std::optional<int> saves, const std::string& userId = "1690000000")
{
    engine::JsonDocument doc("test snapshot");
    doc.Set("UserId", userId);
    doc.Set("Gold", 5000.0);
    doc.Set("Diamond", 12.0);
    doc.Set("VideoGetGold", 0.0);
    doc.Set("UnlockCarLevel", 7);
    doc.Set("PosCarId", std::string_view("7|5||0|3|||||||"));
    doc.Set("RoadId", roadId);
    doc.Set("CarModelId", std::string_view("7"));
    doc.Set("RanBuyCarId", 3);
    doc.Set("CarAllLevel", 20);
    doc.Set("LastOutTime", std::string_view("1699990000"));
    doc.Set("PhyNum", 25);
    doc.Set("SpeedDoubleSeconds", 0.0);
    doc.Set("SpeedThreeSecods", 0.0);
    doc.Set("SpeedIsAllDay", 0);
    doc.Set("OffLineGetGold", 0.0);
    doc.Set("CarPosUnlockLevel", 3);
    doc.Set("IsFirstIn", 1);
    doc.Set("YunId", std::string_view(""));
    if (saves) doc.Set("SaveCount", *saves);
    return doc.Write();
}

// This device's save: a player on stage `roadId` with `saves` saves, never
// filed in the cloud (no "YunId").
void SeedLocal(engine::KeyValueStore& store, int roadId, int saves)
{
    store.SetString("UserId", "1690000000");
    store.SetFloat("Gold", 10.0f);
    store.SetInt("UnlockCarLevel", 2);
    store.SetString("PosCarId", "2|1||||||||||");
    store.SetInt("RoadId", roadId);
    store.SetString("CarModelId", "2");
    store.SetInt("RanBuyCarId", 1);
    store.SetInt("CarAllLevel", 3);
    store.SetString("LastOutTime", "1699999000");
    store.SetInt("CarPosUnlockLevel", 1);
    store.SetInt("IsFirstIn", 1);
    store.SetInt("SaveCount", saves);
    store.Commit();
}

std::string StoreText()
{
    engine::JsonDocument doc("store");
    DBMgr::Ins().PrefsToJson(doc);
    return doc.Write();
}

std::string CloudData(GameWorld& game)
{
    auto object = game.CloudFirst(kDefaultAdId);
    return object ? object->Get("data").value_or("<no data>") : "<no object>";
}

// Waits until this launch's write has filed the object under "YunId" (the
// second save is on the worker by then, ahead of any later request).
bool AwaitStoredYunId(GameWorld& game)
{
    return game.PumpUntil([&] { return !game.store->GetString("YunId").empty(); });
}

} // namespace

// The newer progress wins, by the save counter both keep; a local save is
// never replaced by a copy that is not newer, and an object from before the
// counter counts as the oldest of the same game. An uncounted copy of another
// game (the local one was started while the copy could not be read) is the
// device's earlier game and comes back. Whichever wins, the device keeps one
// object, which then holds it.
TEST(DBMgrCloudTest, TheNewerOfTheLocalSaveAndTheCloudCopyWins)
{
    const std::vector<std::optional<int>> localSaves = {std::nullopt, 0, 3, 40, 41}; // nullopt: no local progress
    const std::vector<std::optional<int>> cloudSaves = {std::nullopt, 0, 3, 40};     // nullopt: no counter
    for (const bool sameGame : {true, false}) {
        for (const auto& local : localSaves) {
            for (const auto& cloud : cloudSaves) {
                SCOPED_TRACE(std::string(sameGame ? "same game" : "another game") + ", local " +
                             (local ? std::to_string(*local) : "none") + ", cloud " +
                             (cloud ? std::to_string(*cloud) : "uncounted"));
                TempDir cloudDir;
                GameWorldDef def;
                def.cloudDir = cloudDir.Path();
                GameWorld game(std::move(def));
                const std::string objectId =
                    game.PutCloudObject(kDefaultAdId, Snapshot(9, cloud, sameGame ? "1690000000" : "1680000000"));
                if (local) SeedLocal(*game.store, 2, *local);

                ASSERT_TRUE(game.RunInitDB());
                const bool cloudWins = !local || (cloud ? *cloud > *local : !sameGame);
                EXPECT_EQ(game.store->GetInt("RoadId"), cloudWins ? 9 : 2);
                ASSERT_TRUE(AwaitStoredYunId(game));
                EXPECT_EQ(game.store->GetString("YunId"), objectId) << "the device's object is kept";
                EXPECT_EQ(game.CloudCount(kDefaultAdId), 1);
                EXPECT_EQ(CloudData(game), StoreText()) << "the object holds the winner";
            }
        }
    }
}

// A reinstall while the server hangs: the game starts new, and nothing of
// the new start reaches the cloud, so the player's object stays whole and
// the next launch that can read it brings the progress back.
TEST(DBMgrCloudTest, AHangingStartUpReadWritesNothingAndTheNextLaunchRestores)
{
    struct Case {
        const char* name;
        std::optional<int> localSaves; // nullopt: a reinstall
    };
    for (const Case& c : {Case{"reinstall", std::nullopt}, Case{"local save never filed", 2}}) {
        SCOPED_TRACE(c.name);
        TempDir cloudDir, saveDir;
        const std::string real = Snapshot(9, 40);
        std::string objectId;
        auto script = std::make_shared<Script>();
        script->readsHang = true;
        {
            engine::log::Capture log;
            GameWorld game(ScriptedDef(cloudDir, saveDir, script));
            objectId = game.PutCloudObject(kDefaultAdId, real);
            script->saves = 0;
            if (c.localSaves) SeedLocal(*game.store, 2, *c.localSaves);
            ASSERT_TRUE(game.RunInitDB());
            EXPECT_TRUE(log.Contains("云数据读取异常！！！！"));
            EXPECT_TRUE(log.Contains("nothing is written to the cloud this run"));
            game.player.InitData();
            for (int save = 0; save < 3; ++save) {
                game.player.SetRoadId(game.player.RoadId() + 1);
                game.player.SaveData();
                game.Step(30);
            }
            script->readsHang = false;
            EXPECT_EQ(game.CloudCount(kDefaultAdId), 1);
            EXPECT_EQ(CloudData(game), real);
            EXPECT_EQ(script->saves, 0) << "no write was even tried";
            EXPECT_EQ(game.store->GetString("YunId"), "");
        }
        GameWorld next(PlainDef(cloudDir, saveDir));
        ASSERT_TRUE(next.RunInitDB());
        // The copy has more saves behind it than this short run.
        EXPECT_EQ(next.store->GetInt("RoadId"), 9);
        EXPECT_EQ(next.store->GetFloat("Gold"), 5000.0f);
        ASSERT_TRUE(AwaitStoredYunId(next));
        EXPECT_EQ(next.store->GetString("YunId"), objectId);
        EXPECT_EQ(next.CloudCount(kDefaultAdId), 1);
    }
}

// A device whose save was never filed uploads it; the upload is cut at each
// point (before it reaches the server, after the server stored it with the
// answer lost or an error, at the create or at the second save), the session
// goes on and saves, and the game ends. The next launch must keep the
// session's progress and leave one object that holds it.
TEST(DBMgrCloudTest, AnUploadCutAtAnyPointNeverCostsTheSessionOrDoublesTheObject)
{
    struct Case {
        const char* name;
        int save;
        Cut cut;
        CloudErrorKind kind = CloudErrorKind::Timeout;
    };
    const std::vector<Case> cases = {
        {"not cut", -1, Cut::None},
        {"create hangs", 0, Cut::Hang},
        {"create stored, answer lost", 0, Cut::ReplyLost},
        {"create stored, time-out", 0, Cut::FailStored, CloudErrorKind::Timeout},
        {"create stored, connection lost", 0, Cut::FailStored, CloudErrorKind::Unreachable},
        {"create stored, server error", 0, Cut::FailStored, CloudErrorKind::ServerError},
        {"create stored, garbled answer", 0, Cut::FailStored, CloudErrorKind::BadResponse},
        {"second save stored, answer lost", 1, Cut::ReplyLost},
        {"second save stored, server error", 1, Cut::FailStored, CloudErrorKind::ServerError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir cloudDir, saveDir;
        auto script = std::make_shared<Script>();
        script->cutSave = c.save;
        script->cut = c.cut;
        script->kind = c.kind;
        {
            GameWorld game(ScriptedDef(cloudDir, saveDir, script));
            SeedLocal(*game.store, 5, 12);
            ASSERT_TRUE(game.RunInitDB());
            game.player.InitData();
            game.Step(5);
            // Stages 6 and 7 are won during the upload; the game is then killed
            // right after a save (or quits).
            for (int roadId : {6, 7}) {
                game.player.SetRoadId(roadId);
                game.player.SaveData();
                game.Step(5);
            }
            EXPECT_EQ(game.store->GetInt("RoadId"), 7);
            // Requests run in order: each count waits for what was asked
            // before it, so the cut answer and whatever followed it are in.
            for (int settle = 0; settle < 3; ++settle) game.CloudCount(kDefaultAdId);
        }
        GameWorld next(PlainDef(cloudDir, saveDir));
        ASSERT_TRUE(next.RunInitDB());
        EXPECT_EQ(next.store->GetInt("RoadId"), 7) << "the session's progress stays";
        EXPECT_EQ(next.store->GetInt("SaveCount"), 14);
        ASSERT_TRUE(AwaitStoredYunId(next));
        EXPECT_EQ(next.CloudCount(kDefaultAdId), 1);
        EXPECT_EQ(CloudData(next), StoreText());
    }
}
