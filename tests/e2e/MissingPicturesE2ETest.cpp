#include "GameProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using Json = GameProcess::Json;
namespace fs = std::filesystem;

bool IsOpen(const Json& state, const std::string& screen)
{
    for (const auto& s : state["screens"])
        if (s == screen) return true;
    return false;
}

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// A resource folder that lost the road surfaces and the garage background and
// holds the cars' atlas picture cut short: the first race and the garage still open,
// each lost picture is named once in the log, and the game plays on.
TEST(MissingPicturesE2E, LostPicturesAreNamedAndTheGamePlaysOnFromTheRaceToTheGarage)
{
    const fs::path home = fs::temp_directory_path() / ("dg-e2e-pictures-" + std::to_string(getpid()));
    fs::remove_all(home);
    const fs::path res = home / "res";
    fs::create_directories(home);
    fs::copy(DG_RES_DIR, res, fs::copy_options::recursive);
    // Every road surface: the track's own and each one a track may draw.
    fs::remove_all(res / "Texture/Floor");
    fs::remove(res / "Texture/UI/garage_bg.png");
    fs::resize_file(res / "Texture/Atlas/Car.png", 40);
    const fs::path log = home / "game.log";

    GameProcess game(home, {"--res-dir", res.string(), "--ad-id=5e4d3c2b-1a09-4f8e-8d7c-6b5a4f3e2d1c"}, log);
    Json state = game.WaitForStartUp();
    ASSERT_EQ(state["db"]["isInit"], true) << state.dump();
    game.Send(R"({"cmd":"wait","seconds":1})");
    state = game.Send(R"({"cmd":"state"})");
    ASSERT_TRUE(IsOpen(state, "GameUI")) << "the first race opened: " << state.dump();

    ASSERT_EQ(game.Send(R"({"cmd":"tap","node":"guideBtn"})")["ok"], true);
    const char* shots = std::getenv("DG_E2E_SCREENSHOTS");
    if (shots) {
        game.Send(R"({"cmd":"wait","seconds":3.5})");
        game.SendJson({{"cmd", "screenshot"}, {"path", (fs::path(shots) / "missing-pictures-race.png").string()}});
    }
    for (int i = 0; i < 60 && !IsOpen(state, "ResultUI"); ++i) {
        game.Send(R"({"cmd":"wait","seconds":0.5})");
        state = game.Send(R"({"cmd":"state"})");
    }
    ASSERT_TRUE(IsOpen(state, "ResultUI")) << state.dump();
    ASSERT_EQ(game.Send(R"({"cmd":"tap","node":"backBtn"})")["ok"], true);
    game.Send(R"({"cmd":"frames","n":5})");
    state = game.Send(R"({"cmd":"state"})");
    EXPECT_TRUE(IsOpen(state, "MainUI")) << state.dump();
    // The garage works around its lost pictures: its cars earn gold.
    EXPECT_EQ(state["player"]["Gold"], "0");
    game.Send(R"({"cmd":"wait","seconds":6})");
    state = game.Send(R"({"cmd":"state"})");
    EXPECT_NE(state["player"]["Gold"], "0") << state.dump();
    if (shots)
        game.SendJson({{"cmd", "screenshot"}, {"path", (fs::path(shots) / "missing-pictures-garage.png").string()}});

    game.Send(R"({"cmd":"quit"})");
    EXPECT_EQ(game.Wait(), 0);

    const std::string lines = ReadAll(log);
    for (const char* name : {"\"Texture/Floor/asphalt\" not found", "\"Texture/UI/garage_bg\" not found", "atlas \"Texture/Atlas/Car\": picture \"Car.png\" cannot be decoded"}) {
        const auto first = lines.find(name);
        EXPECT_NE(first, std::string::npos) << name << "\n" << lines;
        EXPECT_EQ(lines.find(name, first + 1), std::string::npos) << name << " is logged once";
    }
    fs::remove_all(home);
}
