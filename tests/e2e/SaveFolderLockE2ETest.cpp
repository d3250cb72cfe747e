#include "GameProcess.h"
#include "GameRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

const char* kAdId = "--ad-id=0d9e8f7a-6b5c-4d3e-9f2a-1b0c9d8e7f6a";

std::filesystem::path FreshHome(const std::string& name)
{
    auto home = std::filesystem::temp_directory_path() / ("dg-e2e-lock-" + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    return home;
}

// True when the game got through its start-up; false when it ended first.
bool StartsUp(GameProcess& game)
{
    try {
        return game.WaitForStartUp()["db"]["isInit"] == true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

// A second copy started on the folder of a running game says so and ends
// without touching a byte or a mode of the folder; the first plays on.
TEST(SaveFolderLockE2E, ASecondGameOnTheSameFolderStopsAndTouchesNothing)
{
    const auto home = FreshHome("second");
    GameProcess first(home, {kAdId});
    ASSERT_TRUE(StartsUp(first));
    const auto before = FolderState(home / "data" / "drift-garage");

    const GameRun second = RunGameOnce(home, {"--headless", "--frames", "600", kAdId});
    EXPECT_NE(second.exitCode, 0);
    EXPECT_NE(second.err.find("already running"), std::string::npos) << second.err;
    EXPECT_NE(second.err.find((home / "data" / "drift-garage").string()), std::string::npos) << second.err;
    EXPECT_EQ(FolderState(home / "data" / "drift-garage"), before);

    EXPECT_EQ(first.Send(R"({"cmd":"state"})")["ok"], true);
    first.Send(R"({"cmd":"quit"})");
    EXPECT_EQ(first.Wait(), 0);
    // Once the first has quit, the folder is free again.
    EXPECT_EQ(RunGameOnce(home, {"--headless", "--frames", "60", kAdId}).exitCode, 0);
    std::filesystem::remove_all(home);
}

// Two first starts at once on a fresh folder: exactly one plays, the other
// stops before it creates anything, and the save is built once.
TEST(SaveFolderLockE2E, TwoFirstStartsAtOnceNeverShareTheNewSave)
{
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto home = FreshHome("race" + std::to_string(round));
        auto a = std::make_unique<GameProcess>(home, std::vector<std::string>{kAdId});
        auto b = std::make_unique<GameProcess>(home, std::vector<std::string>{kAdId});
        const bool aPlays = StartsUp(*a);
        const bool bPlays = StartsUp(*b);
        EXPECT_NE(aPlays, bPlays);
        GameProcess& player = aPlays ? *a : *b;
        GameProcess& refused = aPlays ? *b : *a;
        EXPECT_NE(refused.Wait(), 0);
        player.Send(R"({"cmd":"quit"})");
        EXPECT_EQ(player.Wait(), 0);
        const auto folder = FolderState(home / "data" / "drift-garage");
        EXPECT_TRUE(folder.contains("save.db"));
        for (const auto& [name, file] : folder) EXPECT_EQ(name.find(".new"), std::string::npos) << name;
        std::filesystem::remove_all(home);
    }
}
