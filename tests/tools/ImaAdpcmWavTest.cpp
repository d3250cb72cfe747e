// make-sounds' IMA ADPCM files as the game loads them: SDL must hear every
// sample the generator wrote, no more and no fewer, at any clip length.

#include "ImaAdpcm.h"
#include "Wav.h"
#include "engine/audio/WavData.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A gliding tone with a little noise over it and a fade at each end: what
// a music loop asks of the coder.
std::vector<std::int16_t> Tone(std::size_t count)
{
    std::vector<std::int16_t> out(count);
    std::uint32_t noise = 12345;
    double phase = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / 22050.0;
        phase += 2.0 * 3.14159265358979 * (220.0 + 400.0 * t) / 22050.0;
        noise = noise * 1664525u + 1013904223u;
        const double fade = std::min(1.0, std::min(static_cast<double>(i), static_cast<double>(count - i)) / 200.0);
        out[i] = static_cast<std::int16_t>(fade * (9000.0 * std::sin(phase) + static_cast<double>(noise >> 24) - 128.0));
    }
    return out;
}

} // namespace

TEST(ImaAdpcmWav, SdlDecodesExactlyWhatTheGeneratorWrote)
{
    using makesounds::ima::samplesPerBlock;
    const test_files::TempFolder folder("dg-ima-adpcm");
    // Lengths round the block size and the 4-byte words a cut block is
    // padded to, where a loader may drop or add samples.
    const std::size_t spb = samplesPerBlock;
    const std::vector<std::size_t> counts{1, 2, 9, 10, spb - 1, spb, spb + 1, spb + 2, spb + 8, spb + 9, 3 * spb - 5, 44100};
    for (std::size_t count : counts) {
        SCOPED_TRACE(count);
        const std::vector<std::int16_t> original = Tone(count);
        const auto file = folder.path / ("clip" + std::to_string(count) + ".wav");
        makesounds::WriteWav(file, 22050, original, makesounds::WavCoding::ImaAdpcm);

        const auto ours = makesounds::ReadWav(file);
        ASSERT_TRUE(ours);
        EXPECT_EQ(ours->coding, makesounds::WavCoding::ImaAdpcm);
        const engine::WavData sdl = engine::LoadWavFile(file, "clip");
        EXPECT_EQ(sdl.sampleRate, 22050);
        EXPECT_EQ(sdl.channels, 1);
        ASSERT_EQ(sdl.samples.size(), count);
        EXPECT_EQ(sdl.samples, ours->samples);
        // Each block starts from its exact first sample.
        for (std::size_t at = 0; at < count; at += spb) EXPECT_EQ(sdl.samples[at], original[at]);
        if (count >= spb) {
            EXPECT_GT(makesounds::ima::SnrDb(original, sdl.samples), 30.0);
        }
    }
}

TEST(ImaAdpcmWav, ABrokenFileIsRefusedNotMisread)
{
    const test_files::TempFolder folder("dg-ima-adpcm");
    const auto file = folder.path / "clip.wav";
    makesounds::WriteWav(file, 22050, Tone(3000), makesounds::WavCoding::ImaAdpcm);
    const std::string whole = test_files::ReadBytes(file);
    // The first block's step index sits 3 bytes after the 60-byte header.
    std::string badStep = whole;
    badStep[60 + 2] = static_cast<char>(89);
    std::string cut = whole.substr(0, 200);
    for (const std::string& broken : {badStep, cut}) {
        test_files::WriteBytes(file, broken);
        EXPECT_FALSE(makesounds::ReadWav(file));
    }
}
