// The game's storage start-up against a real Parse Server: the same
// scenarios as with the embedded store, through the REST client.

#include "CloudTestSupport.h"
#include "HoldingProxy.h"
#include "support/GameFixture.h"

#include "game/data/DBMgr.h"
#include "game/data/PlayerDate.h"

#include "engine/cloud/RestCloudStore.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/storage/KeyValueStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>

namespace {

std::map<std::string, std::string> ServerEnv()
{
    const char* dir = std::getenv("DG_PARSE_STATE_DIR");
    std::ifstream in(std::string(dir && *dir ? dir : DG_PARSE_STATE_DIR) + "/parse-server.env");
    std::map<std::string, std::string> values;
    for (std::string line; std::getline(in, line);)
        if (auto eq = line.find('='); eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

class ParseServerDBMgr : public ::testing::Test {
protected:
    void SetUp() override
    {
        env = ServerEnv();
        ASSERT_FALSE(env["DG_PARSE_URL"].empty()) << "no Parse Server (CTest starts one through its fixture)";
        // The game reads its cloud application id and key from the settings.
        setenv("DG_CLOUD_APP_ID", env["DG_PARSE_APP_ID"].c_str(), 1);
        setenv("DG_CLOUD_KEY", env["DG_PARSE_REST_KEY"].c_str(), 1);
        unsetenv("DG_CLOUD_URL");
        adId = "6a0b7c1d-2e3f-4a5b-8c6d-" + std::to_string(std::random_device{}() % 1000000000000ULL);
    }

    // Straight to the server, or through a proxy on `port` with a short
    // time-out so that a held request gives up quickly.
    game_test::GameWorldDef Def(int proxyPort = 0)
    {
        game_test::GameWorldDef def;
        def.adId = adId;
        std::string url = env["DG_PARSE_URL"];
        if (proxyPort) url = "http://127.0.0.1:" + std::to_string(proxyPort) + "/parse";
        def.makeCloud = [url, proxyPort](engine::MainThreadQueue& queue) -> std::unique_ptr<engine::CloudStore> {
            engine::RestCloudStoreDef rest;
            rest.baseUrl = url;
            if (proxyPort) rest.totalTimeout = std::chrono::milliseconds(1500);
            return std::make_unique<engine::RestCloudStore>(rest, queue);
        };
        return def;
    }

    int ServerPort()
    {
        const std::string url = env["DG_PARSE_URL"];
        const auto colon = url.rfind(':');
        return std::stoi(url.substr(colon + 1));
    }

    // The device's objects, asked of the server directly, outside any World.
    int DirectCount()
    {
        engine::MainThreadQueue queue;
        engine::RestCloudStoreDef rest;
        rest.baseUrl = env["DG_PARSE_URL"];
        engine::RestCloudStore store(rest, queue);
        store.Initialize(env["DG_PARSE_APP_ID"], env["DG_PARSE_REST_KEY"]);
        auto count = dgtest::Await<int>(
            queue, [&](auto done) { store.Query(game::DBMgr::cloudClass).WhereEqualTo("adid", adId).CountAsync(done); });
        return count ? count.Value() : -1;
    }

    std::string ObjectData(game_test::GameWorld& game)
    {
        auto object = game.CloudFirst(adId);
        return object ? object->Get("data").value_or("<no data>") : "<no object>";
    }

    // What an older version filed for a player on stage 9: the snapshot
    // without a save counter.
    static std::string OldSnapshot()
    {
        return "{\"UserId\":\"1690000000\",\"Gold\":5000.0,\"Diamond\":12.0,\"VideoGetGold\":0.0,"
               "\"UnlockCarLevel\":7,\"PosCarId\":\"7|5||0|3|||||||\",\"RoadId\":9,\"CarModelId\":\"7\","
               "\"RanBuyCarId\":3,\"CarAllLevel\":20,\"LastOutTime\":\"1699990000\",\"PhyNum\":25,"
               "\"SpeedDoubleSeconds\":0.0,\"SpeedThreeSecods\":0.0,\"SpeedIsAllDay\":0,\"OffLineGetGold\":0.0,"
               "\"CarPosUnlockLevel\":3,\"IsFirstIn\":1,\"YunId\":\"\"}";
    }

    // A player on stage 9 with 40 saves, filed in the cloud by the game
    // itself; the save folder is then thrown away, as a reinstall does.
    std::string FileRealProgress()
    {
        game_test::GameWorld game(Def());
        game.store->SetString("UserId", "1690000000");
        game.store->SetFloat("Gold", 5000.0f);
        game.store->SetInt("RoadId", 9);
        game.store->SetInt("SaveCount", 40);
        game.store->Commit();
        EXPECT_TRUE(game.RunStartUp());
        EXPECT_TRUE(AwaitYunId(game));
        EXPECT_EQ(game.CloudCount(adId), 1);
        return game.store->GetString("YunId");
    }

    bool AwaitYunId(game_test::GameWorld& game)
    {
        return game.PumpUntil([&] { return !game.store->GetString("YunId").empty() && !game.store->HasUncommittedChanges(); });
    }

    std::map<std::string, std::string> env;
    std::string adId;
};

} // namespace

TEST_F(ParseServerDBMgr, FreshInstallThenReinstallRestoresFromTheOneObjectOfTheDevice)
{
    std::string firstId;
    {
        game_test::GameWorld game(Def());
        ASSERT_TRUE(game.RunStartUp());
        ASSERT_TRUE(AwaitYunId(game));
        firstId = game.store->GetString("YunId");
        EXPECT_EQ(game.CloudCount(adId), 1);
    }
    {
        // Second launch with the same save: the local values win and the
        // full snapshot goes to the same object.
        game_test::GameWorldDef def = Def();
        game_test::GameWorld game(def);
        game.store->SetString("YunId", firstId);
        game.store->SetString("UserId", "1700000000");
        game.store->SetFloat("Gold", 1234.5f);
        game.store->SetInt("RoadId", 7);
        game.store->Commit();
        ASSERT_TRUE(game.RunInitDB());
        ASSERT_TRUE(game.PumpUntil([&] {
            auto object = game.CloudFirst(adId);
            return object && object->Get("data").value_or("").find("\"RoadId\":7") != std::string::npos;
        }));
        EXPECT_EQ(game.CloudCount(adId), 1) << "updated, not duplicated";
    }
    {
        // Reinstall: an empty save, the same device. Every key comes back.
        game_test::GameWorld game(Def());
        ASSERT_TRUE(game.RunInitDB());
        game::DBMgr& db = game::DBMgr::Ins();
        EXPECT_TRUE(db.isHaveLeanData);
        EXPECT_EQ(game.store->GetString("YunId"), firstId);
        EXPECT_EQ(game.store->GetFloat("Gold"), 1234.5f);
        EXPECT_EQ(game.store->GetInt("RoadId"), 7);
        EXPECT_EQ(game.store->GetString("UserId"), "1700000000");
        game.Step(10);
        EXPECT_EQ(game.CloudCount(adId), 1);
    }
}

TEST_F(ParseServerDBMgr, AWrongKeyStartsTheGameOnTheLocalValues)
{
    setenv("DG_CLOUD_KEY", "not-the-key", 1);
    game_test::GameWorld game(Def());
    game.store->SetString("UserId", "1700000000");
    game.store->SetInt("RoadId", 3);
    game.store->Commit();
    ASSERT_TRUE(game.RunInitDB()) << "cloud trouble never stops the start-up";
    EXPECT_EQ(game.store->GetInt("RoadId"), 3);
    EXPECT_TRUE(game::DBMgr::Ins().isInit);
}

// A reinstall while the server hangs (connection open, nothing answered):
// the start-up read times out and the game starts new, but nothing of that
// new start reaches the server, not even once the server takes up its queue
// again. The device keeps one object with the real progress, and the next
// launch that reads it brings the progress back.
TEST_F(ParseServerDBMgr, AServerFrozenDuringTheStartUpReadKeepsOneObjectWithTheRealProgress)
{
    // The progress as this game files it, and as an older version did
    // (without a save counter).
    for (const bool counted : {true, false}) {
        SCOPED_TRACE(counted ? "object with a save counter" : "object from before the counter");
        adId = "6a0b7c1d-2e3f-4a5b-8c6d-hang" + std::to_string(std::random_device{}() % 1000000000ULL);
        std::string realId;
        if (counted) {
            realId = FileRealProgress();
        } else {
            game_test::GameWorld seed(Def());
            realId = seed.PutCloudObject(adId, OldSnapshot());
        }
        game_test::TempDir saves;
        {
            dgtest::HoldingProxy proxy(ServerPort());
            proxy.HoldRequests(true);
            game_test::GameWorldDef def = Def(proxy.Port());
            def.saveDir = saves.Path();
            engine::log::Capture log;
            game_test::GameWorld game(def);
            ASSERT_TRUE(game.RunInitDB());
            EXPECT_GE(proxy.Accepted(), 1) << "the read went to the frozen server";
            EXPECT_TRUE(log.Contains("云数据读取异常！！！！"));
            EXPECT_EQ(game.store->GetInt("RoadId"), 0) << "a new player";
            game.player.InitData();
            for (int roadId : {2, 3}) {
                game.player.SetRoadId(roadId);
                game.player.SaveData();
                game.Step(10);
            }
            // The server wakes up and works through what it was sent.
            EXPECT_EQ(proxy.AnswersFromServer(), 0);
            proxy.HoldRequests(false);
            ASSERT_TRUE(game.PumpUntil([&] { return proxy.AnswersFromServer() > 0; }))
                << "the held read reached the server";
            game.Step(60);
            game.world.App().NotifyQuit();
        }
        {
            game_test::GameWorld check(Def());
            EXPECT_EQ(check.CloudCount(adId), 1);
            const std::string data = ObjectData(check);
            EXPECT_NE(data.find("\"RoadId\":9"), std::string::npos) << data;
            EXPECT_NE(data.find("\"Gold\":5000.0"), std::string::npos) << data;
        }
        // The next launch reads the object: the real progress has more saves
        // behind it than the new start, or is the device's earlier game, so
        // it comes back.
        game_test::GameWorldDef def = Def();
        def.saveDir = saves.Path();
        game_test::GameWorld next(def);
        ASSERT_TRUE(next.RunInitDB());
        EXPECT_EQ(next.store->GetInt("RoadId"), 9);
        EXPECT_EQ(next.store->GetFloat("Gold"), 5000.0f);
        EXPECT_EQ(next.store->GetString("YunId"), realId);
        next.Step(30);
        EXPECT_EQ(next.CloudCount(adId), 1);
    }
}

// A save never filed in the cloud (no server reachable before) is uploaded
// at this launch; the server stores the new object but its answer never
// comes, and the session goes on: it is killed after a save, or quits. The
// next launch finds the object, which holds only the session's start, and
// must keep the session's progress and put it into that one object.
TEST_F(ParseServerDBMgr, AnUploadStoredButNeverAnsweredCostsNoProgress)
{
    for (const bool quits : {false, true}) {
        SCOPED_TRACE(quits ? "normal quit before the answer" : "killed after the server stored it");
        adId = "6a0b7c1d-2e3f-4a5b-8c6d-cut" + std::to_string(std::random_device{}() % 1000000000ULL);
        game_test::TempDir saves;
        {
            dgtest::HoldingProxy proxy(ServerPort());
            proxy.HoldAnswersFrom("POST ");
            game_test::GameWorldDef def = Def(proxy.Port());
            def.saveDir = saves.Path();
            game_test::GameWorld game(def);
            game.store->SetString("UserId", "1690000000");
            game.store->SetInt("RoadId", 5);
            game.store->SetInt("SaveCount", 12);
            game.store->Commit();
            ASSERT_TRUE(game.RunInitDB());
            game.player.InitData();
            ASSERT_TRUE(game.PumpUntil([&] { return proxy.SawHeldRequest() && DirectCount() == 1; }))
                << "the server stored the new object";
            game.player.SetRoadId(6);
            game.player.SaveData();
            game.player.SetRoadId(7);
            if (quits) game.world.App().NotifyQuit();
            else game.player.SaveData();
        }
        game_test::GameWorldDef def = Def();
        def.saveDir = saves.Path();
        game_test::GameWorld next(def);
        ASSERT_TRUE(next.RunStartUp());
        EXPECT_EQ(next.store->GetInt("RoadId"), 7) << "the session's progress stays";
        ASSERT_TRUE(AwaitYunId(next));
        ASSERT_TRUE(next.PumpUntil([&] { return ObjectData(next).find("\"RoadId\":7") != std::string::npos; }))
            << ObjectData(next);
        EXPECT_EQ(next.CloudCount(adId), 1);
    }
}
