// The clips under res/Music/ as the game and its mixer expect them.

#include "engine/audio/SdlAudioDevice.h"
#include "engine/audio/WavData.h"
#include "engine/resources/ResourceStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double fullScale = 32768.0;

struct Measured {
    engine::WavData wav;
    double peak = 0.0; // fraction of full scale
};

std::map<std::string, Measured> LoadAll()
{
    engine::ResourceStore store(DG_RES_DIR);
    std::map<std::string, Measured> out;
    for (const std::string& path : store.List("Music", ".wav")) {
        Measured m{engine::LoadWavFile(store.Resolve(path, ".wav"), path)};
        for (std::int16_t s : m.wav.samples) m.peak = std::max(m.peak, std::abs(s) / fullScale);
        out.emplace(path.substr(path.find('/') + 1), std::move(m));
    }
    return out;
}

} // namespace

// Loops play end to start; everything else plays once.
bool IsLoop(const std::string& name) { return name == "CarMove" || name.starts_with("Music"); }

TEST(SoundClips, AreTheGamesCleanMonoClipsAndMusicLoops)
{
    const auto clips = LoadAll();
    std::vector<std::string> names;
    for (const auto& [name, m] : clips) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"BuyCar", "CarMove", "Click", "Coin", "Drift", "GetAward", "Lose", "Merge",
                                               "MusicGarage", "MusicRace", "Start", "Victory", "levelUp"}));

    for (const auto& [name, m] : clips) {
        SCOPED_TRACE(name);
        const auto& s = m.wav.samples;
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(m.wav.channels, 1);
        EXPECT_TRUE(m.wav.sampleRate == 22050 || m.wav.sampleRate == 44100) << m.wav.sampleRate;
        // Headroom for the mixer, which only adds.
        EXPECT_LT(m.peak, 0.95);
        if (name.starts_with("Music")) {
            // Long enough not to be heard repeating; under the effects.
            EXPECT_GE(m.wav.Seconds(), 8.0f);
            EXPECT_LE(m.wav.Seconds(), 30.0f);
            EXPECT_LT(m.peak, 0.6);
            EXPECT_GT(m.peak, 0.2);
            continue;
        }
        if (name == "Click") {
            // A tick under the finger: short and soft, yet heard.
            EXPECT_LE(m.wav.Seconds(), 0.15f);
            EXPECT_GT(m.peak, 0.15);
        } else if (name != "CarMove") {
            EXPECT_GE(m.wav.Seconds(), 0.2f);
            EXPECT_LE(m.wav.Seconds(), 2.0f);
            // Not so quiet that it is lost under the engine.
            EXPECT_GT(m.peak, 0.3);
        }
        if (IsLoop(name)) continue;
        // Starting or stopping away from zero is heard as a click.
        EXPECT_LE(std::abs(s.front()), 0.01 * fullScale);
        EXPECT_LE(std::abs(s.back()), 0.01 * fullScale);
    }
}

TEST(SoundClips, TheLoopsHaveNoSeam)
{
    const auto clips = LoadAll();
    for (const char* name : {"CarMove", "MusicGarage", "MusicRace"}) {
        SCOPED_TRACE(name);
        const auto& s = clips.at(name).wav.samples;
        ASSERT_GT(s.size(), 2u);
        int largestStep = 0;
        for (std::size_t i = 1; i < s.size(); ++i) largestStep = std::max(largestStep, std::abs(s[i] - s[i - 1]));
        EXPECT_LE(std::abs(s.front() - s.back()), largestStep / 4) << "the wrap jumps more than the sound itself moves";
        EXPECT_GE(clips.at(name).wav.Seconds(), 1.0f) << "a shorter loop is heard repeating";
    }
}

// The mixer only adds: the engine loop and the louder music with the two
// loudest one-shots on top must stay below full scale at the device's
// default levels.
TEST(SoundClips, ALoopAndTwoOneShotsDoNotClipAtTheMixersLevels)
{
    const auto clips = LoadAll();
    std::vector<double> oneShotPeaks;
    for (const auto& [name, m] : clips)
        if (!IsLoop(name)) oneShotPeaks.push_back(m.peak);
    std::sort(oneShotPeaks.begin(), oneShotPeaks.end(), std::greater<>());
    const engine::SdlAudioDef def;
    const double music = std::max(clips.at("MusicGarage").peak, clips.at("MusicRace").peak);
    const double worst = clips.at("CarMove").peak * def.loopLevel + music * def.musicLevel +
                         (oneShotPeaks[0] + oneShotPeaks[1]) * def.oneShotLevel;
    EXPECT_LT(worst, 1.0);
}
