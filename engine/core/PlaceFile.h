#pragma once
// Puts a finished file in place under its final name unless a file of that
// name is there already: link(2) and the temporary name removed, so a file
// that appeared meanwhile is never replaced. The browser's in-memory file
// system has no hard links; there, with one page the only writer of its
// storage, a rename after a check does the same.

#include <filesystem>

namespace engine {

// 0, or the errno of the failure (EEXIST when `path` exists). The temporary
// name is gone afterwards either way.
int PlaceNewFile(const std::filesystem::path& temporary, const std::filesystem::path& path);

} // namespace engine
