#pragma once
// A digest of the progress saved in a save folder: what a recorded session
// started from. It covers the saved keys and values, not the file's bytes,
// so the same save reads the same whatever SQLite's page layout.

#include <filesystem>
#include <string>

namespace engine {

// 64 hex digits of a hash over every key, kind and value in key order;
// "none" when the folder holds no save. Throws StorageError when a save is
// there but cannot be read.
std::string SaveDigest(const std::filesystem::path& folder);

} // namespace engine
