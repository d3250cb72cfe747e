/*
 * Picks the save folder from the environment, creates it and narrows its permissions. Creation
 * works from the topmost missing parent downwards and throws StorageError when it fails, whereas
 * tightening only logs what it cannot change. EnsurePrivateFolder leaves the mode of a folder it
 * finds as it was, so an existing one is narrowed only by TightenPrivateFolder.
 */
#include "engine/storage/StorageFolder.h"

#include "engine/core/Log.h"
#include "engine/storage/StorageError.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

constexpr std::string_view appFolder = "drift-garage";

std::string Cause(int error) { return std::strerror(error); }

// Clears the bits outside `keep` of an open file or folder.
void Tighten(int fd, const std::string& path, mode_t keep)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        log::Warn("TightenPrivateFolder(): cannot read the mode of '{}': {}", path, Cause(errno));
        return;
    }
    // The mask also takes in the set-id and sticky bits, so those are cleared as well. With keep
    // 0700, a folder at 0755 becomes 0700, while one at 0500 is left alone: bits are only ever
    // taken away.
    const mode_t mode = info.st_mode & 07777;
    if ((mode & ~keep) == 0) return;
    if (::fchmod(fd, mode & keep) != 0)
        log::Warn("TightenPrivateFolder(): cannot make '{}' owner-only (mode {:o}): {}", path, mode, Cause(errno));
    else
        log::Info("TightenPrivateFolder(): '{}' was mode {:o}, now {:o}", path, mode, mode & keep);
}

} // namespace

// Builds the path without touching the disk. Given "data" and "/home/player", the relative first
// value is passed over and the result is /home/player/.local/share/drift-garage.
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
    // getenv gives null for an unset variable, and a string_view must not be built from null;
    // hence the empty strings below.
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

    // For /a/b/c with only /a present, the calls climb to /a, then make b and c in that order. The
    // parent of "save" is empty and the root is its own parent; both end the recursion.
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

void TightenPrivateFolder(const std::filesystem::path& folder)
{
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        log::Warn("TightenPrivateFolder(): cannot open '{}': {}", folder.string(), Cause(errno));
        return;
    }
    Tighten(dir, folder.string(), 0700);
    // closedir also closes the descriptor behind the listing, so the listing gets a duplicate and
    // dir stays usable for openat and its own close.
    DIR* entries = ::fdopendir(::dup(dir));
    if (!entries) {
        log::Warn("TightenPrivateFolder(): cannot list '{}': {}", folder.string(), Cause(errno));
        ::close(dir);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // O_NOFOLLOW: a link is not ours to change; O_NONBLOCK: a pipe left
        // here never stalls the start.
        const int file = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (file < 0) {
            // ELOOP is how O_NOFOLLOW reports a link, so links are passed over without a warning.
            if (errno != ELOOP) log::Warn("TightenPrivateFolder(): cannot open '{}': {}", (folder / name).string(), Cause(errno));
            continue;
        }
        struct stat info {};
        // Subfolders and other non-regular entries keep their mode; 0600 would take the search bit
        // from a folder.
        if (::fstat(file, &info) == 0 && S_ISREG(info.st_mode)) Tighten(file, (folder / name).string(), 0600);
        ::close(file);
    }
    ::closedir(entries);
    ::close(dir);
}

} // namespace engine
