#pragma once
// Mono WAV files, 16-bit PCM or IMA ADPCM: written by the generator, read
// back (and decoded) by its check.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace makesounds {

enum class WavCoding {
    Pcm16,
    // A quarter of the size; SDL decodes it when it loads the file.
    ImaAdpcm,
};

// Throws std::runtime_error naming the file when it cannot be written.
void WriteWav(const std::filesystem::path& file, int sampleRate, const std::vector<std::int16_t>& samples,
              WavCoding coding = WavCoding::Pcm16);

struct WavSamples {
    int sampleRate = 0;
    WavCoding coding = WavCoding::Pcm16;
    // Decoded, when the file is ADPCM.
    std::vector<std::int16_t> samples;
};
// Nothing when the file is missing or is not a mono WAV as written above.
std::optional<WavSamples> ReadWav(const std::filesystem::path& file);

} // namespace makesounds
