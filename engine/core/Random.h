#pragma once
// The game's one source of random draws. Seeded once per World, so a run
// with a fixed seed replays exactly.

#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 0) : engine(seed) {}
    void Seed(std::uint64_t seed) { engine.seed(seed); }

    // Whole number in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive)
    {
        if (maxExclusive <= minInclusive) return minInclusive;
        return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(engine);
    }
    // Number in [minInclusive, maxInclusive].
    float Range(float minInclusive, float maxInclusive)
    {
        if (maxInclusive <= minInclusive) return minInclusive;
        return std::uniform_real_distribution<float>(minInclusive, maxInclusive)(engine);
    }
    float Value() { return Range(0.0f, 1.0f); }

private:
    std::mt19937_64 engine;
};

} // namespace engine
