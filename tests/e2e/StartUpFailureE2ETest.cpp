// A start-up that fails after the save opened (a broken table, a stored
// time that is no number) must not cost the player anything: the game
// stays on the loading screen, and a pause and the quit leave the save file
// exactly as it was, saying so in the log.

#include "GameProcess.h"

#include "engine/storage/SqliteKeyValueStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Json = GameProcess::Json;

const char* kAdId = "--ad-id=5e4d3c2b-1a09-4f8e-8d7c-6b5a49382716";

std::string Bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A returning player's save: progress in every key a failed start-up used
// to overwrite (the tutorial done, energy, offline gold, money, the board).
void SeedSave(const fs::path& folder, const std::string& lastOutTime)
{
    engine::SqliteKeyValueStore store(folder);
    store.SetString("UserId", "1690000000");
    store.SetFloat("Gold", 123456.0f);
    store.SetFloat("Diamond", 42.0f);
    store.SetInt("UnlockCarLevel", 6);
    store.SetString("PosCarId", "6|5|5||||||||||");
    store.SetInt("RoadId", 9);
    store.SetString("CarModelId", "6");
    store.SetInt("RanBuyCarId", 4);
    store.SetInt("CarAllLevel", 29);
    store.SetString("LastOutTime", lastOutTime);
    store.SetInt("PhyNum", 17);
    store.SetFloat("OffLineGetGold", 900.0f);
    store.SetInt("CarPosUnlockLevel", 3);
    store.SetInt("IsFirstIn", 1);
    store.Commit();
}

struct Case {
    const char* name;
    // Breaks the copied resource folder, or nothing.
    std::function<void(const fs::path& cfg)> breakTables;
    std::string lastOutTime;
};

} // namespace

TEST(StartUpFailureE2E, AFailedStartUpLeavesTheSaveByteForByteThroughPauseAndQuit)
{
    const std::string now = std::to_string(std::time(nullptr) - 100);
    const Case cases[] = {
        {"garage table missing", [](const fs::path& cfg) { fs::remove(cfg / "garage.json"); }, now},
        {"garage table not JSON", [](const fs::path& cfg) { std::ofstream(cfg / "garage.json") << "{\"1\": {\"nums\": "; },
         now},
        {"offline table not JSON", [](const fs::path& cfg) { std::ofstream(cfg / "offline.json") << "[[["; },
         std::to_string(std::time(nullptr) - 5000)},
        {"time not a whole number", nullptr, "1700000000.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path home = fs::temp_directory_path() / ("dg-e2e-failed-start-" + std::to_string(getpid()));
        fs::remove_all(home);
        const fs::path saves = home / "data" / "drift-garage";
        fs::create_directories(saves);
        SeedSave(saves, c.lastOutTime);
        const fs::path res = home / "res";
        fs::copy(DG_RES_DIR, res, fs::copy_options::recursive);
        if (c.breakTables) c.breakTables(res / "Cfg");
        const std::string before = Bytes(saves / "save.db");
        ASSERT_FALSE(before.empty());

        const fs::path log = home / "game.log";
        {
            GameProcess game(home, {kAdId, "--res-dir", res.string()}, log);
            game.WaitForStartUp(std::chrono::seconds(5));
            // Time for the cloud write the start-up began to answer.
            for (int i = 0; i < 20; ++i) {
                game.Send(R"({"cmd":"frames","n":5})");
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            const Json state = game.Send(R"({"cmd":"state"})");
            ASSERT_FALSE(state["screens"].empty());
            EXPECT_EQ(state["screens"].back(), "LoadingUI") << "the game stays on the loading screen";
            game.Send(R"({"cmd":"pause"})");
            EXPECT_TRUE(Bytes(saves / "save.db") == before) << "after a pause";
            game.Send(R"({"cmd":"resume"})");
            game.Send(R"({"cmd":"frames","n":10})");
            game.Send(R"({"cmd":"quit"})");
            EXPECT_EQ(game.Wait(), 0);
        }
        EXPECT_TRUE(Bytes(saves / "save.db") == before) << "after the quit";
        EXPECT_FALSE(fs::exists(saves / "save.db-wal") && fs::file_size(saves / "save.db-wal") > 0)
            << "nothing waits in the write-ahead log either";
        const std::string text = Bytes(log);
        EXPECT_NE(text.find("nothing is saved, the save is left as it was"), std::string::npos) << text;
        fs::remove_all(home);
    }
}
