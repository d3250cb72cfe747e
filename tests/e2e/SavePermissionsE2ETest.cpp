#include "GameRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* kAdId = "--ad-id=0d9e8f7a-6b5c-4d3e-9f2a-1b0c9d8e7f6a";

unsigned Mode(const std::filesystem::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

} // namespace

// A save folder opened up to everyone (by hand, a copy, an older build) is
// owner-only again after the next start, which says what it changed; the
// progress in it is kept.
TEST(SavePermissionsE2E, ALooseSaveFolderIsMadeOwnerOnlyAtStart)
{
    const auto home = std::filesystem::temp_directory_path() / ("dg-e2e-modes-" + std::to_string(getpid()));
    std::filesystem::remove_all(home);
    const auto folder = home / "data" / "drift-garage";
    ASSERT_EQ(RunGameOnce(home, {"--headless", "--frames", "240", kAdId}).exitCode, 0);
    const std::string saved = FolderState(folder).at("save.db").bytes;
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    ASSERT_EQ(::chmod((folder / "save.db").c_str(), 0666), 0);

    const GameRun run = RunGameOnce(home, {"--headless", "--frames", "240", kAdId});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Mode(folder), 0700u);
    for (const auto& [name, file] : FolderState(folder)) EXPECT_EQ(file.mode, 0600u) << name;
    EXPECT_NE(run.err.find("'" + (folder / "save.db").string() + "' was mode 666, now 600"), std::string::npos) << run.err;
    std::filesystem::remove_all(home);
}
