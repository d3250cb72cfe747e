/*
 * Holds an exclusive flock through an open descriptor of the folder, owned by a move-only object:
 * moving the object hands the lock over, closing the descriptor releases it.
 */
#include "engine/storage/FolderLock.h"

#include "engine/storage/StorageError.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace engine {

std::optional<FolderLock> FolderLock::TryLock(const std::filesystem::path& folder)
{
    // Close-on-exec, so a program started by exec cannot keep the lock alive.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw StorageError(fmt::format("FolderLock::TryLock(): cannot open '{}': {}", folder.string(), std::strerror(errno)));
    int locked;
    do locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked == 0) return FolderLock(fd);
    // Saved first because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return std::nullopt;
    throw StorageError(fmt::format("FolderLock::TryLock(): cannot lock '{}': {}", folder.string(), std::strerror(error)));
}

FolderLock::~FolderLock()
{
    if (fd >= 0) ::close(fd);
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept
{
    if (this != &other) {
        if (fd >= 0) ::close(fd);
        fd = other.fd;
        // Keeps the moved-from object's destructor from closing the descriptor taken over here.
        other.fd = -1;
    }
    return *this;
}

} // namespace engine
