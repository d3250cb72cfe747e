/*
 * Gives the fuzz targets a private scratch folder, shared read-only inputs and text helpers. The
 * first ScratchDir() call creates the folder and points the home and data variables into it, so it
 * has to come before code that reads them. The resource mirror is built inside that folder and
 * goes with it at normal exit.
 */
#include "FuzzSupport.h"

#include "engine/core/Log.h"
#include "engine/resources/ResourceStore.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

namespace fuzz {

namespace {

// In memory when the machine has a tmpfs for it: every input writes a save,
// a cloud folder or a settings file and removes it again, and on a disk each
// open, truncate and sync of those costs more than the input itself.
std::filesystem::path ScratchParent()
{
    std::error_code error;
    const std::filesystem::path shm = "/dev/shm";
    // Creating entries in a directory takes both write and search permission.
    if (std::filesystem::is_directory(shm, error) && ::access(shm.c_str(), W_OK | X_OK) == 0) return shm;
    return std::filesystem::temp_directory_path();
}

struct Scratch {
    std::filesystem::path path;
    Scratch()
    {
        // mkdtemp overwrites the X's in place, so the pattern has to be a writable string.
        std::string pattern = (ScratchParent() / "dg-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("fuzz::ScratchDir(): mkdtemp failed");
        path = pattern;
        const auto data = path / "data";
        std::filesystem::create_directories(data);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("HOME", path.c_str(), 1);
        setenv("DG_CLOUD_LOCAL_DIR", (path / "cloud").c_str(), 1);
    }
    ~Scratch()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

const std::filesystem::path& ScratchDir()
{
    static Scratch scratch;
    return scratch.path;
}

void QuietLogs() { engine::log::SetConsoleLevel(engine::log::Level::Error); }

const std::filesystem::path& MirroredResourceRoot()
{
    static const std::filesystem::path root = [] {
        // Absolute, because a relative symlink target would be resolved from the link's own
        // folder.
        const std::filesystem::path res = std::filesystem::canonical(DG_RES_DIR);
        const auto out = ScratchDir() / "res";
        // Prefab is a real folder with linked entries, so a file added to it does not land in the
        // resource tree.
        std::filesystem::create_directories(out / "Prefab");
        for (const auto& entry : std::filesystem::directory_iterator(res))
            if (entry.path().filename() != "Prefab") std::filesystem::create_symlink(entry.path(), out / entry.path().filename());
        for (const auto& entry : std::filesystem::directory_iterator(res / "Prefab"))
            std::filesystem::create_symlink(entry.path(), out / "Prefab" / entry.path().filename());
        return out;
    }();
    return root;
}

std::shared_ptr<const engine::TemplateStore::SharedParses> GameTemplateParses()
{
    static const auto parses = engine::TemplateStore::ParseAll(engine::ResourceStore(DG_RES_DIR), "Prefab");
    return parses;
}

std::string_view AsText(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// The views point into text, which must outlive them. "a\r\n\nb\n" gives "a", "" and "b": blank
// lines are kept, but a final newline adds no empty line.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

} // namespace fuzz
