/*
 * Narrows the CPU affinity mask through the Linux scheduler calls. Pid 0 means the calling thread,
 * and threads created afterwards inherit its mask, while those already running keep theirs.
 */
#include "CorePinning.h"

#include <sched.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace renderbench {

int AvailableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Falls back to one core where PinToCores() throws.
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return CPU_COUNT(&set);
}

void PinToCores(int cores)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        throw std::runtime_error(std::string("PinToCores(): sched_getaffinity: ") + std::strerror(errno));
    const int available = CPU_COUNT(&allowed);
    if (cores < 1 || cores > available)
        throw std::runtime_error("PinToCores(): asked for " + std::to_string(cores) + " cores, " + std::to_string(available) +
                                 " are available");
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    int taken = 0;
    // Walks the allowed set, whose numbers may have gaps: with {2, 3, 6, 7} allowed and cores = 2,
    // it picks {2, 3}.
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &chosen);
            ++taken;
        }
    if (sched_setaffinity(0, sizeof chosen, &chosen) != 0)
        throw std::runtime_error(std::string("PinToCores(): sched_setaffinity: ") + std::strerror(errno));
    // The last argument replaces any value already in the environment.
    setenv("LP_NUM_THREADS", std::to_string(cores).c_str(), 1);
}

} // namespace renderbench
