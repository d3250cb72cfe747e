/*
 * Drives the real game as a child process, one JSON command per line, and checks the replies and
 * the exit code. Each test launches in its own home folder, ends the game with quit, and calls
 * Wait before removing the folder, so that no running process still writes there. The save test
 * launches twice in one home, so its second start reads what the first left on disk.
 */
#include "GameProcess.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::filesystem::path FreshHome(const char* name)
{
    // The name keeps the tests of one run apart, the process id keeps runs at the same time apart.
    auto home = std::filesystem::temp_directory_path() / ("dg-e2e-" + std::string(name) + "-" + std::to_string(getpid()));
    // A leftover folder from an earlier run with the same process id would turn a first start into
    // a later one.
    std::filesystem::remove_all(home);
    return home;
}

const char* kAdId = "--ad-id=6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";

} // namespace

TEST(AutomationE2E, BadLinesGetClearErrorsAndTheGameGoesOn)
{
    const auto home = FreshHome("bad");
    GameProcess game(home, {kAdId});
    EXPECT_EQ(game.Send("this is not json")["ok"], false);
    // One reply per line, blank ones too: a client never waits forever.
    for (const char* blank : {"", "   ", "\t"}) EXPECT_EQ(game.Send(blank)["error"], "empty line: expected a JSON command");
    auto unknown = game.Send(R"({"cmd":"fly"})");
    EXPECT_EQ(unknown["ok"], false);
    EXPECT_EQ(unknown["error"], "unknown command \"fly\"");
    EXPECT_EQ(game.Send(R"({"cmd":"tap","node":"noSuchButton"})")["error"], "no active node \"noSuchButton\" in the open screens");
    EXPECT_EQ(game.Send(R"({"cmd":"frames","n":-1})")["ok"], false);
    auto frames = game.Send(R"({"cmd":"frames","n":10})");
    EXPECT_EQ(frames["ok"], true);
    // Exactly 10: none of the rejected commands above, the one for -1 frames included, moved the
    // frame count.
    EXPECT_EQ(frames["frame"], 10);
    EXPECT_EQ(game.Send(R"({"cmd":"quit"})")["ok"], true);
    EXPECT_EQ(game.Wait(), 0);
    std::filesystem::remove_all(home);
}

TEST(AutomationE2E, StartUpReachesTheStoreAndTheQuitPathSaves)
{
    const auto home = FreshHome("save");
    {
        // The block ends this process before the file is checked and the second launch opens the
        // same store.
        GameProcess game(home, {kAdId});
        auto state = game.WaitForStartUp();
        ASSERT_EQ(state["ok"], true);
        EXPECT_EQ(state["db"]["isInit"], true);
        EXPECT_EQ(state["db"]["cloud"], "local");
        EXPECT_EQ(state["player"]["PhyNum"], 30);
        game.Send(R"({"cmd":"quit"})");
        EXPECT_EQ(game.Wait(), 0);
    }
    EXPECT_TRUE(std::filesystem::exists(home / "data" / "drift-garage" / "save.db"));
    {
        // The next launch finds the saved user id: local data now exists.
        GameProcess game(home, {kAdId});
        auto state = game.WaitForStartUp();
        EXPECT_NE(state["player"]["UserId"], "");
        EXPECT_EQ(state["db"]["isInit"], true);
        game.Send(R"({"cmd":"quit"})");
        EXPECT_EQ(game.Wait(), 0);
    }
    std::filesystem::remove_all(home);
}

TEST(AutomationE2E, TheClockCommandShiftsWhatTheGameReads)
{
    const auto home = FreshHome("clock");
    GameProcess game(home, {kAdId, "--clock-offset=100"});
    auto shifted = game.Send(R"({"cmd":"clock","offset":86400})");
    ASSERT_EQ(shifted["ok"], true);
    // The command replaces the launch's offset of 100 rather than adding to it, which would give
    // 86500.
    EXPECT_EQ(shifted["offset"], 86400.0);
    EXPECT_GT(shifted["now"].get<long long>(), 1'700'000'000LL + 86400);
    game.Send(R"({"cmd":"quit"})");
    EXPECT_EQ(game.Wait(), 0);
    std::filesystem::remove_all(home);
}
