// The real game played as a new player plays it: following the tutorial's
// words at the first corner, and putting the app in the background in the
// middle of a race.

#include "GameProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>

namespace {

using Json = GameProcess::Json;

bool IsOpen(const Json& state, const std::string& screen)
{
    for (const auto& s : state["screens"])
        if (s == screen) return true;
    return false;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A fresh player's save and cloud folders, removed afterwards.
struct FreshHome {
    explicit FreshHome(const std::string& name)
        : path(std::filesystem::temp_directory_path() / ("dg-e2e-" + name + "-" + std::to_string(getpid())))
    {
        std::filesystem::remove_all(path);
    }
    ~FreshHome() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

constexpr const char* kAdId = "--ad-id=5d4c3b2a-1908-4f7e-8d6c-5b4a3f2e1d0c";

// Frames one at a time until the named text of an open screen reads text.
bool ReadsWithin(GameProcess& game, const std::string& node, const std::string& text, int frames)
{
    for (int i = 0; i < frames; ++i) {
        const Json reply = game.SendJson({{"cmd", "text"}, {"node", node}});
        if (reply["ok"] == true && reply["text"] == text) return true;
        game.Send(R"({"cmd":"frames","n":1})");
    }
    return false;
}

// The active flag of a direct child in a "tree" reply.
bool ChildShows(const Json& tree, const std::string& name)
{
    for (const auto& child : tree["children"])
        if (child["name"] == name) return child["active"] == true;
    return false;
}

} // namespace

// The tutorial says: hold the left or right side until the car has turned.
// A player who does just that at the first corner (the side the hand shows,
// held until the car runs straight again) takes the corner and races on.
TEST(PlayerE2E, DoingWhatTheTutorialSaysWinsTheFirstCorner)
{
    FreshHome home("tutorial");
    GameProcess game(home.path, {kAdId});
    game.WaitForStartUp();
    game.Send(R"({"cmd":"wait","seconds":1})");
    Json state = game.Send(R"({"cmd":"state"})");
    ASSERT_TRUE(IsOpen(state, "GameUI")) << state.dump();

    // What the overlay teaches: a hold, not a tap.
    const Json words = game.Send(R"({"cmd":"text","node":"guideBtn/hint/body"})");
    ASSERT_EQ(words["ok"], true) << words.dump();
    const std::string lesson = Lower(words["text"].get<std::string>());
    EXPECT_NE(lesson.find("hold"), std::string::npos) << lesson;
    EXPECT_NE(lesson.find("until the car has turned"), std::string::npos) << lesson;
    EXPECT_EQ(lesson.find("tap the"), std::string::npos) << lesson;

    ASSERT_EQ(game.Send(R"({"cmd":"tap","node":"guideBtn"})")["ok"], true);
    game.Send(R"({"cmd":"wait","seconds":3.2})");
    ASSERT_EQ(game.Send(R"({"cmd":"state"})")["race"]["isPlay"], true);

    // At the first corner a hand shows which side to hold, and when.
    ASSERT_TRUE(ReadsWithin(game, "holdHint/holdText", "Hold!", 20 * 60)) << "no hint at the first corner";
    const Json hint = game.Send(R"({"cmd":"tree","node":"holdHint"})")["tree"];
    const bool right = ChildShows(hint, "handRight");
    EXPECT_NE(right, ChildShows(hint, "handLeft")) << hint.dump();
    const std::string control = right ? "rightConBtn" : "leftConBtn";
    const Json before = game.Send(R"({"cmd":"state"})")["race"];
    ASSERT_EQ(before["carState"], "Move");

    const Json down = game.SendJson({{"cmd", "down"}, {"node", control}});
    ASSERT_EQ(down["ok"], true) << down.dump();
    EXPECT_EQ(down["hit"], control) << "the finger lands on the control";
    // Held until the car has turned: it runs straight again.
    std::string carState;
    for (int i = 0; i < 10 * 60; ++i) {
        game.Send(R"({"cmd":"frames","n":1})");
        carState = game.Send(R"({"cmd":"state"})")["race"]["carState"].get<std::string>();
        if (carState != "DriftLeft" && carState != "DriftRight" && i > 0) break;
    }
    EXPECT_EQ(carState, "Move") << "the car did not come out of the drift running";
    ASSERT_EQ(game.SendJson({{"cmd", "up"}, {"node", control}})["ok"], true);

    // The heading turned a quarter: the car runs along the other axis now.
    const Json after = game.Send(R"({"cmd":"state"})")["race"];
    const double dx = after["pos"][0].get<double>() - before["pos"][0].get<double>();
    const double dz = after["pos"][2].get<double>() - before["pos"][2].get<double>();
    EXPECT_GT(std::fabs(dx), 3.0) << after.dump();
    EXPECT_GT(std::fabs(dz), 3.0) << after.dump();

    // And races on past the corner instead of falling off it.
    game.Send(R"({"cmd":"wait","seconds":1.5})");
    state = game.Send(R"({"cmd":"state"})");
    EXPECT_EQ(state["race"]["isPlay"], true) << state.dump();
    EXPECT_FALSE(IsOpen(state, "ResultUI")) << state.dump();
    EXPECT_FALSE(IsOpen(state, "ReviveUI")) << state.dump();
    EXPECT_GT(std::stoi(state["race"]["progress"].get<std::string>()), std::stoi(before["progress"].get<std::string>()))
        << state.dump();
    EXPECT_EQ(game.Send(R"({"cmd":"text","node":"holdHint/holdText"})")["ok"], false) << "the hint is gone";
    EXPECT_EQ(state["timeScale"], 1.0);

    game.Send(R"({"cmd":"quit"})");
    EXPECT_EQ(game.Wait(), 0);
}

// In the background nothing of the game runs: the car stands, the race's
// clock stands, and the frames say they were paused. On the resume the race
// goes on from where it stood.
TEST(PlayerE2E, TheAppsPauseStopsTheRaceUntilTheResume)
{
    FreshHome home("pause");
    GameProcess game(home.path, {kAdId});
    game.WaitForStartUp();
    game.Send(R"({"cmd":"wait","seconds":1})");
    ASSERT_EQ(game.Send(R"({"cmd":"tap","node":"guideBtn"})")["ok"], true);
    game.Send(R"({"cmd":"wait","seconds":3.5})");
    Json state = game.Send(R"({"cmd":"state"})");
    ASSERT_EQ(state["race"]["isPlay"], true) << state.dump();
    ASSERT_GT(state["race"]["speed"].get<double>(), 0.0);

    const Json paused = game.Send(R"({"cmd":"pause"})");
    EXPECT_EQ(paused["paused"], true) << paused.dump();
    const Json at = game.Send(R"({"cmd":"state"})");
    EXPECT_EQ(at["paused"], true);

    for (const char* line : {R"({"cmd":"frames","n":60})", R"({"cmd":"wait","seconds":2})"}) {
        const Json reply = game.Send(line);
        EXPECT_EQ(reply["paused"], true) << line << " " << reply.dump();
        EXPECT_GT(reply["frame"].get<long long>(), at["frame"].get<long long>()) << "frames still count";
    }
    // A drift press in the background changes nothing either.
    game.Send(R"({"cmd":"down","node":"rightConBtn"})");
    game.Send(R"({"cmd":"up","node":"rightConBtn"})");
    const Json still = game.Send(R"({"cmd":"state"})");
    EXPECT_EQ(still["race"]["pos"], at["race"]["pos"]) << "the car drove on in the background";
    EXPECT_EQ(still["race"]["carState"], at["race"]["carState"]);
    EXPECT_EQ(still["race"]["progress"], at["race"]["progress"]);
    EXPECT_EQ(still["player"], at["player"]) << "the player's values moved in the background";

    const Json resumed = game.Send(R"({"cmd":"resume"})");
    EXPECT_FALSE(resumed.contains("paused")) << resumed.dump();
    game.Send(R"({"cmd":"frames","n":10})");
    const Json moving = game.Send(R"({"cmd":"state"})");
    EXPECT_EQ(moving["paused"], false);
    EXPECT_NE(moving["race"]["pos"], at["race"]["pos"]) << "the race did not go on after the resume";

    game.Send(R"({"cmd":"quit"})");
    EXPECT_EQ(game.Wait(), 0);
}
