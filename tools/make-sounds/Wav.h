#pragma once
// 16-bit mono PCM WAV files: written by the generator, read back by its check.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace makesounds {

// Throws std::runtime_error naming the file when it cannot be written.
void WriteWav(const std::filesystem::path& file, int sampleRate, const std::vector<std::int16_t>& samples);

struct WavSamples {
    int sampleRate = 0;
    std::vector<std::int16_t> samples;
};
// Nothing when the file is missing or is not 16-bit mono PCM as written above.
std::optional<WavSamples> ReadWav(const std::filesystem::path& file);

} // namespace makesounds
