/*
 * Reads the process's memory figures from two sources, a line of /proc/self/status and glibc's
 * mallinfo2, and settles at compile time whether the second one counts.
 */
#include "MemoryProbe.h"

#include <malloc.h>

#include <fstream>
#include <sstream>
#include <string>

namespace soak {

MemorySample SampleMemory()
{
    MemorySample sample;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (!line.starts_with("VmRSS:")) continue;
        std::istringstream fields(line.substr(6));
        fields >> sample.rssKiB;
        break;
    }
    const struct mallinfo2 info = mallinfo2();
    // uordblks leaves out blocks that malloc took straight from mmap; hblkhd adds them.
    sample.heapBytes = static_cast<std::int64_t>(info.uordblks + info.hblkhd);
    return sample;
}

bool HeapIsMeasured()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}

} // namespace soak
