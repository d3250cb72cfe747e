#pragma once
// What the process holds besides memory, sampled between frames: open file
// descriptors, threads, and the size of the save file and of its
// write-ahead log, and the GL objects the renderer holds (none headless). A
// leak of any of them grows with the races or the hours; a working game holds
// them flat once warm.

#include "engine/render/GlObjectCount.h"

#include <cstdint>
#include <filesystem>

namespace soak {

struct ResourceSample {
    int openFiles = 0; // entries of /proc/self/fd
    int threads = 0;   // entries of /proc/self/task
    std::int64_t saveBytes = 0; // save.db
    std::int64_t logBytes = 0;  // save.db-wal (0 when there is none)
    engine::GlObjectCounts gl;
    std::int64_t glTotal = 0; // of every kind
};

ResourceSample SampleResources(const std::filesystem::path& saveFolder);

} // namespace soak
