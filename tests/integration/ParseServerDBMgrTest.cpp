// The game's storage start-up against a real Parse Server: the same
// scenarios as with the embedded store, through the REST client.

#include "support/GameFixture.h"

#include "game/data/DBMgr.h"

#include "engine/cloud/RestCloudStore.h"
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

    game_test::GameWorldDef Def()
    {
        game_test::GameWorldDef def;
        def.adId = adId;
        const std::string url = env["DG_PARSE_URL"];
        def.makeCloud = [url](engine::MainThreadQueue& queue) -> std::unique_ptr<engine::CloudStore> {
            engine::RestCloudStoreDef rest;
            rest.baseUrl = url;
            return std::make_unique<engine::RestCloudStore>(rest, queue);
        };
        return def;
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
