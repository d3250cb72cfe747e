// The save store on a small volume: hundreds of saves in a few dozen
// kilobytes. The volume is stood in for by a limit on the size of any file
// this process writes (RLIMIT_FSIZE), which fails a write past it with
// EFBIG just as a full disk fails it with ENOSPC.

#include "engine/storage/SqliteKeyValueStore.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>

#include "support/TestFiles.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved{};
    void (*oldHandler)(int) = nullptr;
};

std::uintmax_t SizeOr0(const fs::path& file)
{
    std::error_code error;
    const auto size = fs::file_size(file, error);
    return error ? 0 : size;
}

} // namespace

// Every save succeeds and the log never holds more than the latest one,
// however many came before it; the last save is what a reopening reads.
TEST(SaveLogSize, HundredsOfSavesFitInAFewDozenKilobytes)
{
    test_files::TempFolder folder("dg-wal");
    constexpr rlim_t kLimit = 48 * 1024;
    constexpr int kSaves = 250;
    {
        SqliteKeyValueStore store(folder.path);
        FileSizeLimit limit(kLimit);
        std::uintmax_t largestLog = 0;
        for (int save = 1; save <= kSaves; ++save) {
            store.SetInt("RoadId", save);
            store.SetFloat("Gold", static_cast<float>(save) * 1.5f);
            store.SetString("LastOutTime", std::to_string(1'700'000'000 + save));
            store.SetString("PosCarId", std::string(static_cast<std::size_t>(save % 40), '7') + "|");
            ASSERT_NO_THROW(store.Commit()) << "save " << save;
            largestLog = std::max(largestLog, SizeOr0(folder.path / "save.db-wal"));
        }
        EXPECT_LE(largestLog, 16u * 1024) << "the log grows with the saves";
        EXPECT_LE(SizeOr0(folder.path / "save.db"), 16u * 1024);
    }
    SqliteKeyValueStore reopened(folder.path);
    EXPECT_EQ(reopened.GetInt("RoadId"), kSaves);
    EXPECT_EQ(reopened.GetString("LastOutTime"), std::to_string(1'700'000'000 + kSaves));
}
