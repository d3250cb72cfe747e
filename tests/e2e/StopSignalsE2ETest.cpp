#include "GameProcess.h"
#include "GameRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

const char* kAdId = "--ad-id=0d9e8f7a-6b5c-4d3e-9f2a-1b0c9d8e7f6a";

std::filesystem::path FreshHome(const std::string& name)
{
    auto home = std::filesystem::temp_directory_path() / ("dg-e2e-signals-" + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    return home;
}

} // namespace

// SIGTERM and SIGINT save and quit in headless automation, both while the
// game waits for its next command and in the middle of a long "frames"
// command. The quit's save is told apart from any earlier one by the clock:
// it runs ten days ahead, so only a save made after the shift can hold a
// LastOutTime that far on.
TEST(StopSignalsE2E, SigtermAndSigintSaveAndQuitInHeadlessAutomation)
{
    constexpr long long kShift = 10 * 86400;
    struct Case {
        int signal;
        bool duringFrames;
    };
    for (const Case c : {Case{SIGTERM, false}, Case{SIGINT, false}, Case{SIGTERM, true}}) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.duringFrames ? " during frames" : " between commands"));
        const auto home = FreshHome(std::to_string(c.signal) + (c.duringFrames ? "f" : "w"));
        GameProcess game(home, {kAdId});
        ASSERT_EQ(game.WaitForStartUp()["db"]["isInit"], true);
        ASSERT_EQ(game.Send(R"({"cmd":"clock","offset":864000})")["ok"], true);
        const long long shiftedAt = static_cast<long long>(std::time(nullptr)) + kShift;
        if (c.duringFrames) {
            game.Post(R"({"cmd":"frames","n":100000})");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        ASSERT_EQ(kill(game.Pid(), c.signal), 0);
        EXPECT_EQ(game.Wait(), 0);
        const auto saved = SavedText(home / "data" / "drift-garage" / "save.db", "LastOutTime");
        ASSERT_TRUE(saved.has_value());
        EXPECT_GE(std::stoll(*saved), shiftedAt - 5);
        std::filesystem::remove_all(home);
    }
}
