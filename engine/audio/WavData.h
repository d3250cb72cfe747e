#pragma once
// A WAV file's samples as signed 16-bit integers, for checks and for
// devices that do not play (the silent device still refuses broken files).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace engine {

struct WavData {
    int sampleRate = 0;
    int channels = 0;
    // Interleaved when there is more than one channel.
    std::vector<std::int16_t> samples;

    std::size_t Frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
    float Seconds() const { return sampleRate > 0 ? static_cast<float>(Frames()) / static_cast<float>(sampleRate) : 0.0f; }
};

// Makes SDL's WAV loader play a clip whose last ADPCM block is cut short
// to the exact length its fact chunk gives (by default SDL drops such a
// block, and a loop would lose its end). Called before every load, and
// before an audio device opens, so that SDL's audio thread never meets a
// hint being added.
void UseExactWavLengths();

// Reads any WAV that SDL reads, converted to 16-bit at its own rate and
// channel count. Throws ResourceError naming `name` when it cannot.
WavData LoadWavFile(const std::filesystem::path& file, std::string_view name);

} // namespace engine
