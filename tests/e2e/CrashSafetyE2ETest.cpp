#include "GameProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

// The game is killed with SIGKILL at random instants while it saves (every
// pause saves); every next start must open its store and find a complete
// save: the player's values read back whole. DG_CRASH_ROUNDS raises the
// count (the reliability run uses 1000).
TEST(CrashSafetyE2E, EveryRestartAfterAKillFindsACompleteSave)
{
    const auto home = std::filesystem::temp_directory_path() / ("dg-e2e-crash-" + std::to_string(getpid()));
    std::filesystem::remove_all(home);
    const char* env = std::getenv("DG_CRASH_ROUNDS");
    const int rounds = env ? std::atoi(env) : 24;
    std::mt19937 rng(20261223);
    const std::vector<std::string> args{"--ad-id=0a1b2c3d-4e5f-4a6b-8c7d-8e9f0a1b2c3d"};

    std::string userId;
    for (int round = 0; round < rounds; ++round) {
        GameProcess game(home, args);
        const GameProcess::Json state = game.WaitForStartUp();
        ASSERT_EQ(state["db"]["storeOpen"], true) << "round " << round;
        ASSERT_EQ(state["db"]["isInit"], true) << "round " << round;
        const auto& player = state["player"];
        ASSERT_EQ(player["PosCarId"].size(), 12u) << "round " << round;
        ASSERT_GE(player["PhyNum"].get<int>(), 0);
        ASSERT_LE(player["PhyNum"].get<int>(), 30);
        // The user id is made once and saved: after the first completed save
        // every later start reads the same one back.
        if (!userId.empty()) {
            ASSERT_EQ(player["UserId"], userId) << "round " << round;
        }

        // Saves in a burst, with the kill landing somewhere inside it.
        const int saves = std::uniform_int_distribution<int>(1, 6)(rng);
        for (int i = 0; i < saves; ++i) {
            game.Send(R"({"cmd":"pause"})");
            game.Send(R"({"cmd":"resume"})");
        }
        if (userId.empty()) userId = player["UserId"];
        // One more save, not waited for: the kill lands before, during or after it.
        game.Post(R"({"cmd":"pause"})");
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(rng)));
        game.Kill();
    }
    std::filesystem::remove_all(home);
}
