/*
 * Checks the limits of the numeric launch options by running the real game once per set of
 * arguments. One test feeds refused values and compares the save folder with a snapshot from a
 * good run; the other feeds the outermost accepted values and expects exit code 0. Together they
 * pin each limit from both sides where the values are neighbours.
 */
#include "GameRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* kAdId = "--ad-id=0d9e8f7a-6b5c-4d3e-9f2a-1b0c9d8e7f6a";

// The process id keeps test processes running side by side apart, and the removal clears what an
// earlier process with the same id left behind.
std::filesystem::path FreshHome(const char* name)
{
    auto home = std::filesystem::temp_directory_path() / ("dg-e2e-options-" + std::string(name) + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    return home;
}

} // namespace

// A number that is out of range, not finite or not a number at all ends the
// game before anything is opened: one line that names the option and the
// value as given, a non-zero exit, and the save folder exactly as it was.
TEST(LaunchOptionsE2E, AnAbsurdNumberIsRefusedInOneLineAndTheSaveIsUntouched)
{
    const auto home = FreshHome("absurd");
    // A good run first, so that there is a real save to compare against; an empty folder would
    // prove little.
    const GameRun first = RunGameOnce(home, {"--headless", "--frames", "240", "--seed", "3", kAdId});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const auto saved = FolderState(home / "data");
    ASSERT_TRUE(saved.contains("drift-garage/save.db"));

    // Option and value stand apart from args because the message is searched for each alone, even
    // when they were passed joined by "=".
    struct Case {
        std::vector<std::string> args;
        std::string option, value;
    };
    // 18446744073709551616 is 2^64, one more than an unsigned 64-bit seed can hold; the test below
    // accepts 2^64 - 1.
    const std::vector<Case> cases = {
        {{"--clock-offset", "inf"}, "--clock-offset", "inf"},
        {{"--clock-offset", "nan"}, "--clock-offset", "nan"},
        {{"--clock-offset", "1e300"}, "--clock-offset", "1e300"},
        {{"--clock-offset=-1e11"}, "--clock-offset", "-1e11"},
        {{"--clock-offset", "5days"}, "--clock-offset", "5days"},
        {{"--frames", "99999999999999999999"}, "--frames", "99999999999999999999"},
        {{"--frames", "-1"}, "--frames", "-1"},
        {{"--frames", "1.5"}, "--frames", "1.5"},
        {{"--frames", "0x10"}, "--frames", "0x10"},
        {{"--seed", "-1"}, "--seed", "-1"},
        {{"--seed", "18446744073709551616"}, "--seed", "18446744073709551616"},
        {{"--window", "99999999999x800"}, "--window", "99999999999x800"},
        {{"--window", "10x10"}, "--window", "10x10"},
        {{"--window", "540x960x2"}, "--window", "540x960x2"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--headless", kAdId};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const GameRun run = RunGameOnce(home, args);
        SCOPED_TRACE(c.option + " " + c.value);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_LT(run.err.size(), 200u) << run.err;
        EXPECT_NE(run.err.find(c.option), std::string::npos) << run.err;
        // The quotes make the match exact: '-1' isn't found inside '-1e11'.
        EXPECT_NE(run.err.find("'" + c.value + "'"), std::string::npos) << run.err;
        // Compares names, bytes and modes with the first run's snapshot, so a file added, removed
        // or changed by this case or an earlier one shows up.
        EXPECT_EQ(FolderState(home / "data"), saved);
    }
    std::filesystem::remove_all(home);
}

// The edges of each range are values like any other.
TEST(LaunchOptionsE2E, TheEdgesOfEachRangeAreAccepted)
{
    const auto home = FreshHome("edges");
    // Frames 0 and seed 0 are the low ends, and the clock offset is tried at both of its ends,
    // -1e10 and 1e10.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--frames", "0", "--clock-offset=-1e10"},
             {"--frames", "0", "--clock-offset", "1e10", "--seed", "18446744073709551615"},
             {"--frames", "2", "--seed", "0", "--window", "64x16384"},
         }) {
        std::vector<std::string> all{"--headless", kAdId};
        all.insert(all.end(), args.begin(), args.end());
        const GameRun run = RunGameOnce(home, all);
        EXPECT_EQ(run.exitCode, 0) << run.err;
    }
    std::filesystem::remove_all(home);
}
