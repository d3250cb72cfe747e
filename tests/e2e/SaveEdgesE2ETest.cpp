// Saves at the edges of a session. A start-up that fails after the save opened (a broken table, a stored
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
    store.SetString("PosCarId", "6|5|5|" + std::string(9, '|'));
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
    // Replaces the save with bytes that are no database at all.
    bool damagedSave = false;
    // What the log says about the save.
    const char* logged = "nothing is saved, the save is left as it was";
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
        {"a save that cannot be opened", nullptr, now, true, "could not be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path home = fs::temp_directory_path() / ("dg-e2e-failed-start-" + std::to_string(getpid()));
        fs::remove_all(home);
        const fs::path saves = home / "data" / "drift-garage";
        fs::create_directories(saves);
        SeedSave(saves, c.lastOutTime);
        if (c.damagedSave) std::ofstream(saves / "save.db", std::ios::binary | std::ios::trunc) << std::string(4096, 'x');
        const fs::path res = home / "res";
        fs::copy(DG_RES_DIR, res, fs::copy_options::recursive);
        if (c.breakTables) c.breakTables(res / "Cfg");
        const std::string before = Bytes(saves / "save.db");
        ASSERT_FALSE(before.empty());

        const fs::path log = home / "game.log";
        {
            GameProcess game(home, {kAdId, "--res-dir", res.string()}, log);
            // A store that cannot open never finishes the start-up.
            game.WaitForStartUp(std::chrono::seconds(c.damagedSave ? 1 : 5));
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
        EXPECT_NE(text.find(c.logged), std::string::npos) << text;
        fs::remove_all(home);
    }
}

// Two level-3 cars merged by a drag over two frames, and the game leaves a
// few frames later, while the two halves still fly: by the quit, or by a
// pause and then SIGKILL. The next start has the level-4 car on the target
// slot and a score to match it.
TEST(MergeInFlightE2E, EverySavePathKeepsTheMergedCar)
{
    const std::string now = std::to_string(std::time(nullptr));
    const char* const paths[] = {"quit", "pause then kill"};
    for (const std::string path : paths) {
        for (int after = 0; after <= 8; after += 4) {
            SCOPED_TRACE(path + ", " + std::to_string(after) + " frames after the drop");
            const fs::path home = fs::temp_directory_path() / ("dg-e2e-merge-" + std::to_string(getpid()));
            fs::remove_all(home);
            const fs::path saves = home / "data" / "drift-garage";
            fs::create_directories(saves);
            {
                engine::SqliteKeyValueStore store(saves);
                store.SetString("UserId", "1690000000");
                store.SetInt("UnlockCarLevel", 3);
                store.SetString("PosCarId", "3|3|" + std::string(10, '|'));
                // A device that has its cloud object: the local save wins
                // at every start, whatever the cloud holds.
                store.SetString("YunId", "mergeTestObject");
                store.SetString("CarModelId", "3");
                store.SetInt("CarAllLevel", 10);
                store.SetString("LastOutTime", now);
                store.SetInt("IsFirstIn", 1);
                store.Commit();
            }
            {
                GameProcess game(home, {kAdId});
                game.WaitForStartUp();
                game.Send(R"({"cmd":"frames","n":5})");
                const Json drag = game.Send(R"({"cmd":"drag","from":"pos1","to":"pos2","frames":2})");
                ASSERT_EQ(drag["ok"], true) << drag.dump();
                if (after > 0) game.SendJson({{"cmd", "frames"}, {"n", after}});
                const Json state = game.Send(R"({"cmd":"state"})");
                ASSERT_FALSE(state["garage"]["merges"].empty()) << "the merge is still flying: " << state["garage"].dump();
                if (path == "quit") {
                    game.Send(R"({"cmd":"quit"})");
                    ASSERT_EQ(game.Wait(), 0);
                } else {
                    ASSERT_EQ(game.Send(R"({"cmd":"pause"})")["ok"], true);
                    game.Kill();
                }
            }
            GameProcess game(home, {kAdId});
            game.WaitForStartUp();
            game.Send(R"({"cmd":"frames","n":5})");
            const Json state = game.Send(R"({"cmd":"state"})");
            const Json& player = state["player"];
            EXPECT_EQ(player["PosCarId"], Json::parse(R"(["","4","","","","","","","","","",""])")) << player.dump();
            EXPECT_EQ(player["CarAllLevelOld"], 7) << "the board's score";
            EXPECT_GE(player["CarAllLevel"].get<int>(), 10);
            EXPECT_EQ(player["UnlockCarLevel"], 4);
            EXPECT_EQ(state["garage"]["slots"][1]["holds"], "car");
            EXPECT_EQ(state["garage"]["slots"][1]["level"], 4);
            game.Send(R"({"cmd":"quit"})");
            game.Wait();
            fs::remove_all(home);
        }
    }
}
