#pragma once
// What the process holds: resident memory as the kernel counts it, and heap
// in use as the allocator counts it (every arena, mmapped blocks included).
// Heap in use is the figure that shows a leak; resident memory also moves
// with what the allocator keeps cached and what the kernel pages in.

#include <cstdint>

namespace soak {

struct MemorySample {
    // VmRSS of /proc/self/status.
    std::int64_t rssKiB = 0;
    // Bytes handed out by malloc and not yet freed.
    std::int64_t heapBytes = 0;
};

MemorySample SampleMemory();

// False when a sanitizer replaces the allocator: its heap is not glibc's,
// so the heap figure says nothing.
bool HeapIsMeasured();

} // namespace soak
