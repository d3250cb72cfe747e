#include "ImaAdpcm.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace makesounds::ima {
namespace {

constexpr std::array<int, 89> stepTable{
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr std::array<int, 8> indexAdjust{-1, -1, -1, -1, 2, 4, 6, 8};

// The decoder's state, which the encoder tracks exactly so that its
// choices are judged by what will be heard.
struct State {
    int sample = 0;
    int index = 0;

    // Applies one code and returns the sample it decodes to.
    int Step(int code)
    {
        const int step = stepTable[static_cast<std::size_t>(index)];
        int delta = step >> 3;
        if (code & 4) delta += step;
        if (code & 2) delta += step >> 1;
        if (code & 1) delta += step >> 2;
        sample = std::clamp(code & 8 ? sample - delta : sample + delta, -32768, 32767);
        index = std::clamp(index + indexAdjust[static_cast<std::size_t>(code & 7)], 0, 88);
        return sample;
    }
};

// The code whose decoded sample is nearest to `target`, looking one
// sample ahead: a code that lands a little further off but leaves a step
// size that fits the next sample better is often the better choice.
int BestCode(const State& state, int target, std::optional<int> next)
{
    int best = 0;
    long long bestCost = std::numeric_limits<long long>::max();
    for (int code = 0; code < 16; ++code) {
        State s = state;
        const long long error = s.Step(code) - target;
        long long cost = error * error;
        if (next) {
            long long nextBest = std::numeric_limits<long long>::max();
            for (int second = 0; second < 16; ++second) {
                State t = s;
                const long long e = t.Step(second) - *next;
                nextBest = std::min(nextBest, e * e);
            }
            cost += nextBest;
        }
        if (cost < bestCost) {
            bestCost = cost;
            best = code;
        }
    }
    return best;
}

} // namespace

std::vector<std::uint8_t> Encode(std::span<const std::int16_t> samples)
{
    std::vector<std::uint8_t> out;
    State state;
    for (std::size_t start = 0; start < samples.size(); start += samplesPerBlock) {
        const std::size_t end = std::min(samples.size(), start + samplesPerBlock);
        // The header carries the first sample exactly; the step index goes on
        // from the block before, so the step size does not start over.
        state.sample = samples[start];
        out.push_back(static_cast<std::uint8_t>(state.sample & 0xff));
        out.push_back(static_cast<std::uint8_t>((state.sample >> 8) & 0xff));
        out.push_back(static_cast<std::uint8_t>(state.index));
        out.push_back(0);
        int pending = -1;
        for (std::size_t i = start + 1; i < end; ++i) {
            const auto next = i + 1 < end ? std::optional<int>(samples[i + 1]) : std::nullopt;
            const int code = BestCode(state, samples[i], next);
            state.Step(code);
            if (pending < 0) {
                pending = code;
            } else {
                out.push_back(static_cast<std::uint8_t>(pending | (code << 4)));
                pending = -1;
            }
        }
        if (pending >= 0) out.push_back(static_cast<std::uint8_t>(pending));
        // A short last block is padded to whole 4-byte words, the unit SDL
        // decodes a cut block in; the fact chunk's count keeps the padding
        // from being played.
        while (out.size() % 4 != 0) out.push_back(0);
    }
    return out;
}

std::optional<std::vector<std::int16_t>> Decode(std::span<const std::uint8_t> blocks, std::size_t count)
{
    std::vector<std::int16_t> out;
    out.reserve(count);
    for (std::size_t at = 0; at < blocks.size() && out.size() < count; at += blockBytes) {
        const std::size_t end = std::min(blocks.size(), at + blockBytes);
        if (end - at < 4 || blocks[at + 2] > 88) return std::nullopt;
        State state;
        state.sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(blocks[at] | (blocks[at + 1] << 8)));
        state.index = blocks[at + 2];
        out.push_back(static_cast<std::int16_t>(state.sample));
        for (std::size_t i = at + 4; i < end && out.size() < count; ++i) {
            out.push_back(static_cast<std::int16_t>(state.Step(blocks[i] & 0x0f)));
            if (out.size() < count) out.push_back(static_cast<std::int16_t>(state.Step(blocks[i] >> 4)));
        }
    }
    if (out.size() < count) return std::nullopt;
    return out;
}

double SnrDb(std::span<const std::int16_t> original, std::span<const std::int16_t> coded)
{
    double signal = 0.0, noise = 0.0;
    for (std::size_t i = 0; i < original.size() && i < coded.size(); ++i) {
        const double s = original[i];
        const double e = static_cast<double>(coded[i]) - s;
        signal += s * s;
        noise += e * e;
    }
    if (noise == 0.0) return std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(signal / noise);
}

} // namespace makesounds::ima
