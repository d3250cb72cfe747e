#include "engine/storage/StorageFolder.h"

#include "engine/storage/StorageError.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace engine {

namespace {

constexpr std::string_view appFolder = "drift-garage";

std::string Cause(int error) { return std::strerror(error); }

} // namespace

std::filesystem::path DefaultStorageFolderFor(std::string_view xdgDataHome, std::string_view home)
{
    std::filesystem::path xdg(xdgDataHome);
    if (!xdgDataHome.empty() && xdg.is_absolute()) return xdg / appFolder;
    std::filesystem::path homePath(home);
    if (!home.empty() && homePath.is_absolute()) return homePath / ".local" / "share" / appFolder;
    throw StorageError("DefaultStorageFolder(): neither XDG_DATA_HOME nor HOME names an absolute folder; "
                       "choose one with --data-dir");
}

std::filesystem::path DefaultStorageFolder()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    return DefaultStorageFolderFor(xdg ? xdg : "", home ? home : "");
}

void EnsurePrivateFolder(const std::filesystem::path& folder)
{
    if (folder.empty()) throw StorageError("EnsurePrivateFolder(): empty folder path");

    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode))
            throw StorageError(fmt::format("EnsurePrivateFolder(): '{}' exists and is not a folder", folder.string()));
        return;
    }
    if (errno != ENOENT)
        throw StorageError(fmt::format("EnsurePrivateFolder(): cannot open '{}': {}", folder.string(), Cause(errno)));

    std::filesystem::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder) EnsurePrivateFolder(parent);

    if (::mkdir(folder.c_str(), 0700) != 0) {
        // Made meanwhile by someone else: use it as it is, like any folder found.
        if (errno == EEXIST && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return;
        throw StorageError(fmt::format("EnsurePrivateFolder(): cannot create '{}': {}", folder.string(), Cause(errno)));
    }
    // The umask may have taken bits away; never more than owner-only either way.
    if (::chmod(folder.c_str(), 0700) != 0)
        throw StorageError(fmt::format("EnsurePrivateFolder(): cannot set the mode of '{}': {}", folder.string(), Cause(errno)));
}

} // namespace engine
