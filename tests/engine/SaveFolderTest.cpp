// The save folder as a whole: one game at a time holds it, and whatever is
// in it is owner-only once the store has opened it.

#include "engine/core/Log.h"
#include "engine/storage/FolderLock.h"
#include "engine/storage/SqliteKeyValueStore.h"
#include "engine/storage/StorageError.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TestFiles.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

unsigned Mode(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Runs body in a child process and gives its exit code.
template <typename Body> int InChild(Body body)
{
    const pid_t child = ::fork();
    if (child == 0) ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(FolderLock, OneHolderAtATimeAcrossProcessesAndWithinOne)
{
    test_files::TempFolder folder("dg-lock");
    {
        auto held = FolderLock::TryLock(folder.path);
        ASSERT_TRUE(held.has_value());
        EXPECT_FALSE(FolderLock::TryLock(folder.path).has_value());
        EXPECT_EQ(InChild([&] { return FolderLock::TryLock(folder.path).has_value() ? 1 : 0; }), 0);
        // Moving the lock keeps it held.
        FolderLock moved = std::move(*held);
        held.reset();
        EXPECT_FALSE(FolderLock::TryLock(folder.path).has_value());
    }
    EXPECT_TRUE(FolderLock::TryLock(folder.path).has_value());
    // A holder that dies without a word frees the folder.
    EXPECT_EQ(InChild([&] {
                  auto lock = FolderLock::TryLock(folder.path);
                  ::_exit(lock ? 0 : 1);
                  return 1;
              }),
              0);
    EXPECT_TRUE(FolderLock::TryLock(folder.path).has_value());
    EXPECT_THROW(FolderLock::TryLock(folder.path / "missing"), StorageError);
}

// A folder and files left open to everyone are made owner-only as the store
// opens them; a file's own owner bits stay, and what a link points at is not
// the folder's to change.
TEST(SaveFolderPermissions, LooseModesAreTightenedWhenTheStoreOpens)
{
    test_files::TempFolder root("dg-modes");
    const fs::path folder = root.path / "save";
    {
        SqliteKeyValueStore store(folder);
        store.SetInt("RoadId", 4);
        store.Commit();
    }
    const mode_t oldMask = ::umask(0);
    test_files::WriteBytes(folder / "notes.txt", "x");
    test_files::WriteBytes(folder / "readonly", "x");
    test_files::WriteBytes(root.path / "elsewhere", "x");
    fs::create_symlink(root.path / "elsewhere", folder / "link");
    const std::map<std::string, std::pair<mode_t, unsigned>> files = {
        {"save.db", {0666, 0600}}, {"notes.txt", {0755, 0600}}, {"readonly", {0444, 0400}}};
    for (const auto& [name, modes] : files) ::chmod((folder / name).c_str(), modes.first);
    ::chmod((root.path / "elsewhere").c_str(), 0666);
    ::chmod(folder.c_str(), 0777);
    ::umask(oldMask);

    log::Capture capture;
    SqliteKeyValueStore store(folder);
    EXPECT_EQ(store.GetInt("RoadId"), 4);
    EXPECT_EQ(Mode(folder), 0700u);
    for (const auto& [name, modes] : files) EXPECT_EQ(Mode(folder / name), modes.second) << name;
    EXPECT_EQ(Mode(root.path / "elsewhere"), 0666u);
    EXPECT_TRUE(capture.Contains((folder / "save.db").string()));
}

// Files the game may not change (here: another user's, seen by a process
// that is not their owner) are logged with their path and the cause, and
// the store still opens.
TEST(SaveFolderPermissions, WhatCannotBeTightenedIsLoggedAndTheGameGoesOn)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files of another user";
    test_files::TempFolder root("dg-modes");
    const fs::path folder = root.path / "save";
    { SqliteKeyValueStore store(folder); }
    test_files::WriteBytes(folder / "theirs", "x");
    ::chmod((folder / "theirs").c_str(), 0666);
    ::chmod(root.path.c_str(), 0755);
    ::chmod(folder.c_str(), 0777);
    for (const char* name : {"save.db", "save.db-wal", "save.db-shm"})
        if (fs::exists(folder / name)) ::chown((folder / name).c_str(), 65534, 65534);
    ::chown(folder.c_str(), 65534, 65534);

    const int code = InChild([&] {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 10;
        log::Capture capture;
        try {
            SqliteKeyValueStore store(folder);
        } catch (const StorageError&) {
            return 11;
        }
        const bool logged = capture.Contains((folder / "theirs").string()) && capture.Contains("Operation not permitted");
        return logged ? 0 : 12;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Mode(folder), 0700u);
    EXPECT_EQ(Mode(folder / "theirs"), 0666u);
}
