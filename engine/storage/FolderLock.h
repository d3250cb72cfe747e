#pragma once
// An exclusive claim on a save folder for the life of the process, so that
// two copies of the game never play on one save: whichever quit last would
// overwrite the other's newer progress, and two first starts would build
// the same new save file at once.
//
// The lock is flock(2) on the folder itself: nothing is created for it, it
// is released by the kernel however the process ends (no stale lock file
// after a crash), and it is taken before anything in the folder is made.

#include <filesystem>
#include <optional>

namespace engine {

class FolderLock {
public:
    // Locks folder, which must exist. Nothing when another process (or
    // another lock in this one) holds it; throws StorageError naming the
    // folder and the cause when it cannot be opened or locked at all.
    static std::optional<FolderLock> TryLock(const std::filesystem::path& folder);

    ~FolderLock();
    FolderLock(FolderLock&& other) noexcept : fd(other.fd) { other.fd = -1; }
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    explicit FolderLock(int fd) : fd(fd) {}
    int fd;
};

} // namespace engine
