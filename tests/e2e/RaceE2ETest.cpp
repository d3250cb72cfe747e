#include "GameProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using Json = GameProcess::Json;

// Screens open, lowest first, as the state reply lists them.
bool IsOpen(const Json& state, const std::string& screen)
{
    for (const auto& s : state["screens"])
        if (s == screen) return true;
    return false;
}

} // namespace

// A fresh player's first launch goes straight into the tutorial race; the
// car drives itself, falls at the first corner nobody drifts into, the
// failure result follows, and its back button leads to the garage.
TEST(RaceE2E, AFirstRaceWithoutDriftingEndsInTheFailureResultAndLeadsToTheGarage)
{
    const auto home = std::filesystem::temp_directory_path() / ("dg-e2e-race-" + std::to_string(getpid()));
    std::filesystem::remove_all(home);
    GameProcess game(home, {"--ad-id=3c2b1a09-8f7e-4d6c-9b5a-4f3e2d1c0b9a"});
    game.WaitForStartUp();
    game.Send(R"({"cmd":"wait","seconds":1})");

    Json state = game.Send(R"({"cmd":"state"})");
    ASSERT_TRUE(IsOpen(state, "GameUI")) << state.dump();
    EXPECT_EQ(state["player"]["IsFirstIn"], 0);
    EXPECT_EQ(state["race"]["isPlay"], false) << "the tutorial overlay holds the countdown";

    EXPECT_EQ(game.Send(R"({"cmd":"tap","node":"guideBtn"})")["ok"], true);
    state = game.Send(R"({"cmd":"state"})");
    EXPECT_EQ(state["player"]["IsFirstIn"], 1);
    game.Send(R"({"cmd":"wait","seconds":3.2})");
    state = game.Send(R"({"cmd":"state"})");
    EXPECT_EQ(state["race"]["isPlay"], true) << "\"Go!\" after the countdown";

    // No drift at the first corner: the car falls and, short of halfway,
    // gets the failure result.
    for (int i = 0; i < 40 && !IsOpen(state, "ResultUI"); ++i) {
        game.Send(R"({"cmd":"wait","seconds":0.5})");
        state = game.Send(R"({"cmd":"state"})");
    }
    ASSERT_TRUE(IsOpen(state, "ResultUI")) << state.dump();
    EXPECT_FALSE(IsOpen(state, "ReviveUI"));

    EXPECT_EQ(game.Send(R"({"cmd":"tap","node":"backBtn"})")["ok"], true);
    game.Send(R"({"cmd":"frames","n":5})");
    state = game.Send(R"({"cmd":"state"})");
    EXPECT_TRUE(IsOpen(state, "MainUI")) << state.dump();
    EXPECT_FALSE(IsOpen(state, "ResultUI"));
    EXPECT_EQ(state["race"]["isPlay"], false);

    game.Send(R"({"cmd":"quit"})");
    EXPECT_EQ(game.Wait(), 0);
    std::filesystem::remove_all(home);
}
