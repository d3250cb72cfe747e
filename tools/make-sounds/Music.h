#pragma once
// The two music loops, written as notes and rendered by a tiny sequencer:
// a relaxed one for the garage and a driving one for the race. Each is a
// whole number of bars, and every note's tail that runs past the end is
// folded back onto the start, so the loop has no seam.

#include "Dsp.h"

namespace makesounds {

Buffer GarageMusic();
Buffer RaceMusic();

} // namespace makesounds
