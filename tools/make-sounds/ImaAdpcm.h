#pragma once
// IMA ADPCM, 4 bits a sample, mono, in the block layout of WAV files
// (format 0x0011): each block starts with its first sample in full and the
// step index, then two samples a byte, low nibble first. SDL's WAV loader,
// and so the game's mixer on every platform, decodes it.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace makesounds::ima {

// A block of this many bytes holds 1 + 2 * (bytes - 4) samples; the last
// block of a clip holds only what is left, in whole 4-byte words. Loaders
// that play such a cut block exactly must be told to (SDL: the hints
// SDL_HINT_WAVE_TRUNCATION "dropframe", SDL_HINT_WAVE_FACT_CHUNK "truncate").
constexpr int blockBytes = 512;
constexpr int samplesPerBlock = 1 + 2 * (blockBytes - 4);

std::vector<std::uint8_t> Encode(std::span<const std::int16_t> samples);
// Nothing when the blocks are malformed (a short header, a step index out
// of range) or hold fewer than `count` samples.
std::optional<std::vector<std::int16_t>> Decode(std::span<const std::uint8_t> blocks, std::size_t count);

// Signal to noise ratio of `coded` against `original`, in dB (both the same length).
double SnrDb(std::span<const std::int16_t> original, std::span<const std::int16_t> coded);

} // namespace makesounds::ima
