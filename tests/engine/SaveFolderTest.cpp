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
