#include "GameProcess.h"
#include "GameRun.h"
#include "SmallVolume.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

const char* kAdId = "--ad-id=0d9e8f7a-6b5c-4d3e-9f2a-1b0c9d8e7f6a";

std::uintmax_t SizeOr0(const std::filesystem::path& file)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return error ? 0 : size;
}

} // namespace

// Hundreds of pause saves on a 128 KB volume, each with a new time stamp:
// every one reaches the disk, and the files stay the size of one save.
TEST(SmallDiskE2E, HundredsOfSavesOnASmallVolume)
{
    const auto home = std::filesystem::temp_directory_path() / ("dg-e2e-smalldisk-" + std::to_string(getpid()));
    std::filesystem::remove_all(home);
    {
        SmallVolume volume(home / "volume", "128k");
        if (!volume.mounted) GTEST_SKIP() << "needs a tmpfs mount (root)";
        const auto folder = volume.path / "save";
        GameProcess game(home, {kAdId, "--data-dir", folder.string()});
        ASSERT_EQ(game.WaitForStartUp()["db"]["isInit"], true);
        std::uintmax_t largest = 0;
        constexpr int kSaves = 300;
        for (int save = 1; save <= kSaves; ++save) {
            // A minute on per save, so that each one writes a new LastOutTime.
            game.Send(R"({"cmd":"clock","offset":)" + std::to_string(save * 60) + "}");
            game.Send(R"({"cmd":"pause"})");
            game.Send(R"({"cmd":"resume"})");
            largest = std::max(largest, SizeOr0(folder / "save.db") + SizeOr0(folder / "save.db-wal"));
            if (save % 50 == 0) {
                const auto saved = SavedText(folder / "save.db", "LastOutTime");
                ASSERT_TRUE(saved.has_value());
                ASSERT_GE(std::stoll(*saved), static_cast<long long>(std::time(nullptr)) + save * 60 - 5) << "save " << save;
            }
        }
        EXPECT_LE(largest, 24u * 1024) << "the files grow with the saves";
        game.Send(R"({"cmd":"quit"})");
        EXPECT_EQ(game.Wait(), 0);
    }
    std::filesystem::remove_all(home);
}
