// The sound and music switches, flipped with a finger in the pause menu and
// in the garage, silence what they say and are still set after a restart.

#include "GameProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using Json = GameProcess::Json;

bool IsOpen(const Json& state, const char* screen)
{
    const auto& screens = state["screens"];
    return std::find(screens.begin(), screens.end(), screen) != screens.end();
}

// The switches as the player set them must be what the device does.
void ExpectAudio(const Json& state, bool soundOn, bool musicOn, const char* music)
{
    const Json& audio = state["audio"];
    EXPECT_EQ(audio["soundOn"], soundOn) << audio.dump();
    EXPECT_EQ(audio["musicOn"], musicOn) << audio.dump();
    EXPECT_EQ(audio["effectsMuted"], !soundOn) << audio.dump();
    EXPECT_EQ(audio["musicMuted"], !musicOn) << audio.dump();
    EXPECT_EQ(audio["music"], music) << audio.dump();
}

} // namespace

TEST(SoundSwitchesE2E, TheSwitchesOfThePauseMenuAndTheGarageSilenceWhatTheySayAndSurviveARestart)
{
    const auto home = std::filesystem::temp_directory_path() / ("dg-e2e-sound-" + std::to_string(getpid()));
    std::filesystem::remove_all(home);
    const char* adId = "--ad-id=0d1c2b3a-4958-4a6b-8c7d-6e5f4a3b2c1d";
    {
        GameProcess game(home, {adId});
        game.WaitForStartUp();
        // A first launch opens its race 0.7 s after the start-up.
        game.Send(R"({"cmd":"wait","seconds":1})");
        Json state = game.Send(R"({"cmd":"state"})");
        ASSERT_TRUE(IsOpen(state, "GameUI")) << state.dump();
        ExpectAudio(state, true, true, "MusicRace");

        // The first race: past the tutorial overlay, the back key pauses it.
        ASSERT_EQ(game.Send(R"({"cmd":"tap","node":"guideBtn"})")["ok"], true);
        game.Send(R"({"cmd":"key","key":"back"})");
        game.Send(R"({"cmd":"frames","n":2})");
        state = game.Send(R"({"cmd":"state"})");
        ASSERT_TRUE(IsOpen(state, "PauseUI")) << state.dump();

        Json tap = game.Send(R"({"cmd":"tap","node":"PauseUI/soundBtn"})");
        ASSERT_EQ(tap["ok"], true) << tap.dump();
        ExpectAudio(game.Send(R"({"cmd":"state"})"), false, true, "MusicRace");
        ASSERT_EQ(game.Send(R"({"cmd":"tap","node":"PauseUI/musicBtn"})")["ok"], true);
        ExpectAudio(game.Send(R"({"cmd":"state"})"), false, false, "MusicRace");

        // The garage shows the same switches; music goes back on there.
        ASSERT_EQ(game.Send(R"({"cmd":"tap","node":"btn2"})")["ok"], true);
        game.Send(R"({"cmd":"frames","n":5})");
        state = game.Send(R"({"cmd":"state"})");
        ASSERT_TRUE(IsOpen(state, "MainUI")) << state.dump();
        ExpectAudio(state, false, false, "MusicGarage");
        ASSERT_EQ(game.Send(R"({"cmd":"tap","node":"MainUI/musicBtn"})")["ok"], true);
        ExpectAudio(game.Send(R"({"cmd":"state"})"), false, true, "MusicGarage");
        game.Send(R"({"cmd":"quit"})");
        EXPECT_EQ(game.Wait(), 0);
    }
    const auto file = home / "data" / "drift-garage" / "sound.json";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    {
        GameProcess game(home, {adId});
        game.WaitForStartUp();
        game.Send(R"({"cmd":"wait","seconds":1})");
        Json state = game.Send(R"({"cmd":"state"})");
        const char* music = IsOpen(state, "MainUI") ? "MusicGarage" : "MusicRace";
        ExpectAudio(state, false, true, music);
        game.Send(R"({"cmd":"quit"})");
        EXPECT_EQ(game.Wait(), 0);
    }
    // A file the game cannot read turns both back on and is left for the
    // next switch to replace.
    { std::ofstream(file) << "{\"sound\": \"loud\"}"; }
    {
        GameProcess game(home, {adId});
        game.WaitForStartUp();
        Json state = game.Send(R"({"cmd":"state"})");
        EXPECT_EQ(state["audio"]["soundOn"], true);
        EXPECT_EQ(state["audio"]["musicOn"], true);
        game.Send(R"({"cmd":"quit"})");
        EXPECT_EQ(game.Wait(), 0);
    }
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "{\"sound\": \"loud\"}");
    std::filesystem::remove_all(home);
}
