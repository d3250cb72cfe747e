/*
 * Starts the game headless on save folders that cannot be opened, and once on one that can, and
 * judges it by its replies, its log and the files it leaves. For each failing case a lambda
 * prepares the folder under its own root, FolderState records that root, RunGameOnce plays the
 * fixed kSession script, and a second FolderState is compared with the first. Replies are picked
 * out by position, so the script and the indices in both tests have to change together. Cases that
 * need a small mounted volume are skipped where none can be mounted.
 */
#include "GameRun.h"
#include "SmallVolume.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

const char* kAdId = "--ad-id=0d9e8f7a-6b5c-4d3e-9f2a-1b0c9d8e7f6a";

fs::path FreshHome(const std::string& name)
{
    // The process id keeps test processes running at the same time apart; remove_all clears what
    // an earlier run with the same id left behind.
    auto home = fs::temp_directory_path() / ("dg-e2e-notopened-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    return home;
}

// A first run that leaves a real save in folder.
void MakeSave(const fs::path& home, const fs::path& folder)
{
    // ASSERT_* can only stand in a function returning void, so the folder comes in as a parameter
    // and nothing is returned.
    const GameRun run = RunGameOnce(home, {"--headless", "--frames", "240", "--seed", "3", kAdId, "--data-dir", folder.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(fs::exists(folder / "save.db"));
}

std::vector<Json> Replies(const std::string& out)
{
    std::vector<Json> replies;
    std::istringstream lines(out);
    // One reply per line of output: a line that is not JSON makes parse throw, which fails the
    // test.
    for (std::string line; std::getline(lines, line);) replies.push_back(Json::parse(line));
    return replies;
}

// Eight commands, one per line, give eight replies: index 2 is the state, 3 the saveErrorText
// lookup, 4 the loadingText lookup. A command added before these shifts them, and any added
// command changes the expected count.
const std::string kSession = R"({"cmd":"frames","n":60}
{"cmd":"wait","seconds":1}
{"cmd":"state"}
{"cmd":"text","node":"saveErrorText"}
{"cmd":"text","node":"loadingText"}
{"cmd":"pause"}
{"cmd":"resume"}
{"cmd":"quit"}
)";

} // namespace

// However the save fails to open, the loading screen says in place of its
// loading line that the saved game could not be opened and nothing was
// changed; the log names the file and the reason; pause and quit leave the
// folder exactly as it was.
TEST(SaveNotOpenedE2E, TheLoadingScreenSaysSoAndTheFolderIsLeftAsItWas)
{
    const fs::path home = FreshHome("cases");
    struct Case {
        const char* name;
        // Makes the folder's trouble; returns the save folder, or nothing
        // when this machine cannot make it.
        std::function<std::optional<fs::path>(const fs::path& root)> make;
        // What the log must name.
        std::string reason;
    };
    // Owns the volumes beyond the lambdas that create them, because the game runs and the folder
    // is compared after make has returned.
    std::vector<std::unique_ptr<SmallVolume>> volumes;
    const std::vector<Case> cases = {
        {"not a database",
         [&](const fs::path& root) -> std::optional<fs::path> {
             fs::create_directories(root / "save");
             // A fixed seed, so every run writes the same 5000 bytes.
             std::mt19937 bytes(5);
             std::string noise(5000, '\0');
             for (char& c : noise) c = static_cast<char>(bytes());
             std::ofstream(root / "save" / "save.db", std::ios::binary) << noise;
             // Owner-only already: the start-up would tighten looser modes.
             fs::permissions(root / "save", fs::perms::owner_all);
             fs::permissions(root / "save" / "save.db", fs::perms::owner_read | fs::perms::owner_write);
             return root / "save";
         },
         "is not a SQLite database"},
        {"damaged",
         [&](const fs::path& root) -> std::optional<fs::path> {
             MakeSave(home, root / "save");
             // Resizing keeps the leading bytes of a real save, so the file still begins as a
             // database, unlike the noise above, and a different reason is expected.
             fs::resize_file(root / "save" / "save.db", 5000);
             return root / "save";
         },
         "damaged"},
        {"a file where the folder should be",
         [&](const fs::path& root) -> std::optional<fs::path> {
             std::ofstream(root / "save") << "x";
             return root / "save";
         },
         "is not a folder"},
        {"full disk on a first start",
         [&](const fs::path& root) -> std::optional<fs::path> {
             auto& volume = *volumes.emplace_back(std::make_unique<SmallVolume>(root / "volume", "64k"));
             if (!volume.mounted) return std::nullopt;
             volume.Fill();
             return volume.path / "save";
         },
         "disk is full"},
        {"full disk under a save",
         [&](const fs::path& root) -> std::optional<fs::path> {
             auto& volume = *volumes.emplace_back(std::make_unique<SmallVolume>(root / "volume", "64k"));
             if (!volume.mounted) return std::nullopt;
             // The save has to be made before Fill, while the volume still has room for it.
             MakeSave(home, volume.path / "save");
             volume.Fill();
             return volume.path / "save";
         },
         "No space left on device"},
        {"read-only disk",
         [&](const fs::path& root) -> std::optional<fs::path> {
             auto& volume = *volumes.emplace_back(std::make_unique<SmallVolume>(root / "volume", "1m"));
             if (!volume.mounted) return std::nullopt;
             MakeSave(home, volume.path / "save");
             // Read-only comes last, since MakeSave has to write to the volume first.
             if (!volume.ReadOnly()) return std::nullopt;
             return volume.path / "save";
         },
         "Read-only file system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // c is a reference into cases, so the pointer difference is its index: the third case gets
        // "case-2".
        const fs::path root = home / (std::string("case-") + std::to_string(&c - cases.data()));
        fs::create_directories(root);
        const auto folder = c.make(root);
        if (!folder) {
            std::printf("[   SKIP   ] %s: needs a tmpfs mount (root)\n", c.name);
            continue;
        }
        // Taken after make, and of root rather than the save folder, which may be a plain file or
        // not exist yet.
        const auto before = FolderState(root);
        const GameRun run = RunGameOnce(home, {"--headless", "--automation", kAdId, "--data-dir", folder->string()}, kSession);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const auto replies = Replies(run.out);
        // Stops here on a wrong count, since the indexing below relies on all eight.
        ASSERT_EQ(replies.size(), 8u) << run.out;
        EXPECT_EQ(replies[2]["screens"], Json::array({"LoadingUI"}));
        EXPECT_EQ(replies[2]["db"]["isInit"], false);
        EXPECT_EQ(replies[3]["ok"], true) << "the line is not shown";
        EXPECT_EQ(replies[4]["ok"], false) << "the loading line is still up";
        EXPECT_NE(run.err.find("本地存储打开失败"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(folder->string()), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        auto after = FolderState(root);
        // A first start makes the save folder before it finds the disk full;
        // empty, it holds nothing of the player's.
        const std::string made = fs::relative(*folder, root).string();
        // For the full disk on a first start, made is "volume/save": absent before, so an empty
        // one is dropped from after. Where the folder or a file of that name was there before, the
        // first test fails and is_empty is never reached.
        if (!before.contains(made) && after.contains(made) && fs::is_empty(*folder)) after.erase(made);
        EXPECT_EQ(after, before);
    }
    // The volumes lie under home, so they are released before the tree is deleted.
    volumes.clear();
    fs::remove_all(home);
}

// A save that opens shows no such line.
TEST(SaveNotOpenedE2E, AHealthySaveShowsNoLine)
{
    const fs::path home = FreshHome("healthy");
    MakeSave(home, home / "save");
    const GameRun run = RunGameOnce(home, {"--headless", "--automation", kAdId, "--data-dir", (home / "save").string()}, kSession);
    const auto replies = Replies(run.out);
    ASSERT_EQ(replies.size(), 8u) << run.out;
    // The same lookup at index 3 that succeeds in the failing cases must find nothing here.
    EXPECT_EQ(replies[3]["ok"], false);
    fs::remove_all(home);
}
