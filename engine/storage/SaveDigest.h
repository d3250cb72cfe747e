#pragma once
// The progress saved in a save folder, as rows, and a digest of them: what a
// recorded session started from. Both cover the saved keys and values, not
// the file's bytes, so the same save reads the same whatever SQLite's page
// layout.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

struct SavedRow {
    std::string key;
    // "int", "float" or "string".
    std::string kind;
    std::int64_t integer = 0;
    double real = 0;
    std::string text;
};

// Every saved key in key order; none when the folder holds no save. Throws
// StorageError when a save is there but cannot be read.
std::vector<SavedRow> ReadSavedRows(const std::filesystem::path& folder);

// 64 hex digits of a hash over the rows; "none" for no rows.
std::string SaveDigest(const std::vector<SavedRow>& rows);
inline std::string SaveDigest(const std::filesystem::path& folder) { return SaveDigest(ReadSavedRows(folder)); }

// Makes folder hold exactly these rows (a fresh save.db); throws StorageError.
void WriteSavedRows(const std::filesystem::path& folder, const std::vector<SavedRow>& rows);

} // namespace engine
