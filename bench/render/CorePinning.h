#pragma once
// Holding the process to a few CPUs before anything starts a thread or a GL
// context, so a many-core machine can stand in for a phone or a small CI
// runner. llvmpipe sizes its rasteriser pool from LP_NUM_THREADS, which is
// set to the same count.

#include <string>

namespace renderbench {

// The CPUs this process may run on now.
int AvailableCores();

// Pins the process to the first `cores` of its CPUs and sets LP_NUM_THREADS.
// Throws std::runtime_error when cores is out of range or the kernel refuses.
void PinToCores(int cores);

} // namespace renderbench
