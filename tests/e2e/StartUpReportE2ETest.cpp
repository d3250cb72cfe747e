/*
 * Launches the game binary as a separate process and checks the JSON line it prints once a player
 * can act. RunGame starts it through the shell without automation and captures its standard
 * output; GameProcess drives the launch in between, which gets past the tutorial. The launches of
 * one test share a home folder, so each continues from what the one before saved.
 */
#include "GameProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace {

using Json = GameProcess::Json;

const char* kAdId = "--ad-id=0d9e8f7a-6b5c-4d3e-9f2a-1b0c9d8e7f6a";

std::filesystem::path FreshHome(const char* name)
{
    auto home = std::filesystem::temp_directory_path() / ("dg-e2e-startup-" + std::string(name) + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    return home;
}

struct Launch {
    int exitCode = -1;
    std::string out;
};

// The game with no automation, as a player would start it, plus options.
Launch RunGame(const std::filesystem::path& home, const std::string& options)
{
    // The options stay unquoted, so a caller can pass several words and even a redirection. Stderr
    // is dropped, which leaves only the report in out.
    const std::string command = "XDG_DATA_HOME='" + (home / "data").string() + "' XDG_CONFIG_HOME='" + (home / "config").string() +
                                "' '" DG_BINARY "' --headless " + kAdId + " " + options + " 2>/dev/null";
    Launch launch;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return launch;
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, pipe)) launch.out += chunk;
    const int status = pclose(pipe);
    // An end by signal gives -1, the same as a pipe that never opened.
    launch.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return launch;
}

} // namespace

// Start-up timing: one JSON line for the first frame a player can act on,
// then the ordinary quit (which saves). A first launch is interactive on the
// tutorial race; after the tutorial, the next launch is on the garage.
TEST(StartUpReportE2E, ReportsTheFirstInteractiveScreenOnceAndQuitsThroughTheSave)
{
    const auto home = FreshHome("report");
    const Launch first = RunGame(home, "--exit-when-interactive");
    ASSERT_EQ(first.exitCode, 0);
    // Json::parse throws on text after the first value, so a second report line would fail here.
    const Json line = Json::parse(first.out);
    EXPECT_EQ(line["interactive"], "first-race");
    EXPECT_GT(line["sinceMainMs"].get<double>(), 0.0);
    EXPECT_GT(line["monotonicNs"].get<long long>(), 0);
    EXPECT_GE(line["frame"].get<long long>(), 1);
    EXPECT_TRUE(line.contains("sinceStartMs"));
    EXPECT_TRUE(std::filesystem::exists(home / "data" / "drift-garage" / "save.db")) << "the quit path saved";

    {
        // This launch taps the tutorial away and quits with a save; without it the second report
        // would name the first race again.
        GameProcess game(home, {kAdId});
        game.WaitForStartUp();
        game.Send(R"({"cmd":"wait","seconds":1})");
        ASSERT_EQ(game.Send(R"({"cmd":"tap","node":"guideBtn"})")["ok"], true);
        game.Send(R"({"cmd":"quit"})");
        ASSERT_EQ(game.Wait(), 0);
    }
    const Launch second = RunGame(home, "--exit-when-interactive");
    ASSERT_EQ(second.exitCode, 0);
    EXPECT_EQ(Json::parse(second.out)["interactive"], "garage");
    // The first newline must also be the last character.
    EXPECT_EQ(second.out.find('\n'), second.out.size() - 1) << "exactly one line";
    std::filesystem::remove_all(home);
}

TEST(StartUpReportE2E, TheReportDoesNotShareStdoutWithAutomation)
{
    const auto home = FreshHome("refused");
    EXPECT_NE(RunGame(home, "--exit-when-interactive --automation </dev/null").exitCode, 0);
    std::filesystem::remove_all(home);
}
