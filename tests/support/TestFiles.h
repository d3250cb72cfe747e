/*
 * Ties a folder's life to an object and moves file contents as raw bytes, so a test can read a
 * file, alter single bytes and write it back.
 */
#pragma once
// Scratch files for tests: a fresh folder of this process's own, removed
// with its contents, and whole-file reads and writes.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <stdlib.h>
#include <string>

namespace test_files {

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "dg-test")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("TempFolder: mkdtemp failed for " + pattern);
        path = pattern;
    }
    ~TempFolder()
    {
        // Taking an error code keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    // A copy would remove the same folder when it died, under the one still using it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::filesystem::path path;
};

inline std::string ReadBytes(const std::filesystem::path& file)
{
    // Binary mode keeps line ends as they are; a file that cannot be opened reads as empty.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace test_files
