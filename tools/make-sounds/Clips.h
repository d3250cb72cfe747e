#pragma once
// The game's sound clips and music loops, each made from scratch by a recipe.

#include "Wav.h"

#include <cstdint>
#include <string>
#include <vector>

namespace makesounds {

struct Clip {
    // The file name under res/Music/, without ".wav".
    std::string name;
    std::vector<std::int16_t> samples;
    // Loops play end to start without a seam.
    bool loops = false;
    WavCoding coding = WavCoding::Pcm16;
};

std::vector<Clip> MakeClips();

} // namespace makesounds
