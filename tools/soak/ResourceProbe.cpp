/*
 * Gathers one sample from two /proc folders, two file sizes and the engine's live GL counters,
 * with file system errors taken as codes so that a failed read does not throw.
 */
#include "ResourceProbe.h"

namespace soak {
namespace {

int Entries(const char* folder)
{
    std::error_code ec;
    int n = 0;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        ++n;
    return n;
}

std::int64_t SizeOf(const std::filesystem::path& file)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    // On an error file_size returns the largest unsigned value, which the cast would turn into -1;
    // a missing log has to read as 0.
    return ec ? 0 : static_cast<std::int64_t>(size);
}

} // namespace

ResourceSample SampleResources(const std::filesystem::path& saveFolder)
{
    ResourceSample s;
    // The listing's own descriptor is open while it reads: not counted.
    s.openFiles = Entries("/proc/self/fd") - 1;
    s.threads = Entries("/proc/self/task");
    s.saveBytes = SizeOf(saveFolder / "save.db");
    s.logBytes = SizeOf(saveFolder / "save.db-wal");
    s.gl = engine::LiveGlObjects();
    s.glTotal = s.gl.Total();
    return s;
}

} // namespace soak
