/*
 * Tests the key-value stores, first with one contract run against the memory and the SQLite
 * backend, then with SQLite on real files: isolation, reopening, permissions, damage and sudden
 * death. Writes are staged in a store, which reads them back at once, and reach other connections
 * and later runs through Commit. WriteSave puts one generation number into every key of a save and
 * ReadGenerations collects them again, so a mixture of two saves shows up as unequal numbers. The
 * tests that touch the disk work in temporary folders, and several close a store by ending a scope
 * before they look at its files.
 */
#include "engine/core/Log.h"
#include "engine/storage/MemoryKeyValueStore.h"
#include "engine/storage/SqliteKeyValueStore.h"
#include "engine/storage/StorageError.h"
#include "engine/storage/StorageFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TestFiles.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct TempFolder : test_files::TempFolder {
    TempFolder() : test_files::TempFolder("dg-kv") {}
};
using test_files::ReadBytes;
using test_files::WriteBytes;

// Bare file names, kept in a sorted set because std::includes needs sorted ranges when two
// listings are compared.
std::set<std::string> Listing(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The mask keeps the permission bits together with setuid, setgid and sticky and drops the file
// type, so comparing with 0700 also fails on a stray special bit. If stat fails, the zeroed struct
// yields 0 besides the reported failure.
unsigned Mode(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The nineteen keys of a save, with their kinds, as the player data writes them.
enum class Kind { Int, Float, String };
struct SaveKey {
    const char* name;
    Kind kind;
};
// Writing and reading both walk this table, so position i in the list of generations belongs to
// entry i here. A key added here joins every whole-save check by itself.
constexpr SaveKey saveKeys[] = {
    {"UserId", Kind::String},           {"Gold", Kind::Float},           {"Diamond", Kind::Float},
    {"VideoGetGold", Kind::Float},      {"UnlockCarLevel", Kind::Int},   {"PosCarId", Kind::String},
    {"RoadId", Kind::Int},              {"CarModelId", Kind::String},    {"RanBuyCarId", Kind::Int},
    {"CarAllLevel", Kind::Int},         {"LastOutTime", Kind::String},   {"PhyNum", Kind::Int},
    {"SpeedDoubleSeconds", Kind::Float}, {"SpeedThreeSecods", Kind::Float}, {"SpeedIsAllDay", Kind::Int},
    {"OffLineGetGold", Kind::Float},    {"CarPosUnlockLevel", Kind::Int}, {"IsFirstIn", Kind::Int},
    {"YunId", Kind::String},
};

// One save in which every key holds the generation number. Strings are long
// so that a save spans several database pages and a torn write would show.
void WriteSave(KeyValueStore& store, int generation)
{
    // Generation 5 gives "5|" and 3000 letters, 3002 characters in all. The bar ends the number,
    // so atoi reads back 5. Five string keys make a save of about 15000 bytes.
    std::string text = std::to_string(generation) + "|" + std::string(3000, 'x');
    for (const SaveKey& key : saveKeys) {
        switch (key.kind) {
        case Kind::Int: store.SetInt(key.name, generation); break;
        case Kind::Float: store.SetFloat(key.name, static_cast<float>(generation)); break;
        case Kind::String: store.SetString(key.name, text); break;
        }
    }
}

// A key that is missing reads as its default and gives 0, so a lost key stands out from
// generations, which start at 1.
std::vector<int> ReadGenerations(const KeyValueStore& store)
{
    std::vector<int> generations;
    for (const SaveKey& key : saveKeys) {
        switch (key.kind) {
        case Kind::Int: generations.push_back(store.GetInt(key.name)); break;
        case Kind::Float: generations.push_back(static_cast<int>(store.GetFloat(key.name))); break;
        case Kind::String: generations.push_back(std::atoi(store.GetString(key.name).c_str())); break;
        }
    }
    return generations;
}

// A named way to open a store in a folder. The memory backend ignores the folder; taking it anyway
// lets both share one signature.
struct Backend {
    const char* name;
    std::function<std::unique_ptr<KeyValueStore>(const fs::path&)> open;
};

class KeyValueStoreContract : public ::testing::TestWithParam<Backend> {
protected:
    TempFolder folder;
};

} // namespace

TEST_P(KeyValueStoreContract, KindsAndDefaultsBeforeAndAfterCommit)
{
    // The fields i, f and s are what the three typed getters must return for the same key. Just
    // the getter of the kind last written gives the value; the others give 0, 0.0 or an empty
    // string, with no conversion between kinds.
    struct Case {
        const char* what;
        std::function<void(KeyValueStore&)> write;
        std::int32_t i;
        float f;
        std::string s;
        bool has;
    };
    // Non-ASCII bytes, a zero byte and SQL quoting in one value. The zero byte is appended as a
    // char, because inside a literal it would end the conversion to std::string. A store that
    // stops at the zero or pastes the text into a statement returns something else.
    const std::string awkward = std::string("\xE9\x87\x91|") + '\0' + "|\"'; DROP TABLE kv; --";
    // The float is exactly representable but needs nine digits: written as text with six it would
    // come back as 123457000. The empty string must still count as present, and a string "7"
    // replaced by the int 7 must no longer read as a string.
    const Case cases[] = {
        {"never written", [](KeyValueStore&) {}, 0, 0.0f, "", false},
        {"int", [](KeyValueStore& s) { s.SetInt("k", INT32_MIN); }, INT32_MIN, 0.0f, "", true},
        {"float", [](KeyValueStore& s) { s.SetFloat("k", 123456792.0f); }, 0, 123456792.0f, "", true},
        {"string", [&](KeyValueStore& s) { s.SetString("k", awkward); }, 0, 0.0f, awkward, true},
        {"empty string", [](KeyValueStore& s) { s.SetString("k", ""); }, 0, 0.0f, "", true},
        {"later kind wins", [](KeyValueStore& s) { s.SetString("k", "7"); s.SetInt("k", 7); }, 7, 0.0f, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, as they all use the key "k" and would otherwise find the
        // previous case's value.
        TempFolder caseFolder;
        auto store = GetParam().open(caseFolder.path);
        c.write(*store);
        auto check = [&](const KeyValueStore& s) {
            EXPECT_EQ(s.GetInt("k"), c.i);
            EXPECT_EQ(s.GetFloat("k"), c.f);
            EXPECT_EQ(s.GetString("k"), c.s);
            EXPECT_EQ(s.HasKey("k"), c.has);
        };
        // The same expectations are checked twice, first against the staged write and then against
        // the committed one, so that reading must not depend on where the value lives.
        check(*store);
        store->Commit();
        EXPECT_FALSE(store->HasUncommittedChanges());
        check(*store);
    }
}

TEST_P(KeyValueStoreContract, DeleteAllHidesEverythingAndKeepsLaterWrites)
{
    auto store = GetParam().open(folder.path);
    store->SetInt("a", 1);
    store->SetString("b", "x");
    // Committed first, so that DeleteAll has to hide values already stored, not merely drop staged
    // ones.
    store->Commit();

    store->DeleteAll();
    // Written after the clearing, so it must survive it. The order of the two calls has to be kept
    // until the commit, or "c" would be wiped along with "a" and "b".
    store->SetFloat("c", 0.5f);
    EXPECT_TRUE(store->HasUncommittedChanges());
    EXPECT_FALSE(store->HasKey("a"));
    EXPECT_EQ(store->GetString("b"), "");
    store->Commit();
    EXPECT_FALSE(store->HasKey("a"));
    EXPECT_FALSE(store->HasKey("b"));
    EXPECT_EQ(store->GetFloat("c"), 0.5f);
}

// Runs each contract test once per backend. The last lambda turns the backend's name into the
// test's suffix, so names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Backends, KeyValueStoreContract,
                         ::testing::Values(Backend{"Memory", [](const fs::path&) -> std::unique_ptr<KeyValueStore> {
                                               return std::make_unique<MemoryKeyValueStore>();
                                           }},
                                           Backend{"Sqlite", [](const fs::path& p) -> std::unique_ptr<KeyValueStore> {
                                               return std::make_unique<SqliteKeyValueStore>(p);
                                           }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MemoryKeyValueStore, FailedCommitKeepsChangesStaged)
{
    MemoryKeyValueStore store;
    store.SetInt("a", 1);
    // While this is set, Commit throws and the staged value stays readable. Once it is cleared,
    // the same change commits without being written again, and the count is 1 because the failed
    // attempt was not counted.
    store.SetFailCommits(true);
    EXPECT_THROW(store.Commit(), StorageError);
    EXPECT_TRUE(store.HasUncommittedChanges());
    EXPECT_EQ(store.GetInt("a"), 1);
    store.SetFailCommits(false);
    store.Commit();
    EXPECT_EQ(store.CommitCount(), 1);
    store.Commit(); // nothing staged: nothing written
    EXPECT_EQ(store.CommitCount(), 1);
}

TEST(SqliteKeyValueStore, OtherConnectionsSeeOnlyCommittedSaves)
{
    TempFolder folder;
    SqliteKeyValueStore writer(folder.path);
    // Both connections are open on one file throughout, so the reader must pick up a commit made
    // after it was opened.
    SqliteKeyValueStore reader(folder.path);

    WriteSave(writer, 1);
    EXPECT_EQ(reader.GetInt("RoadId"), 0);
    EXPECT_FALSE(reader.HasKey("UserId"));
    writer.Commit();
    EXPECT_EQ(ReadGenerations(reader), std::vector<int>(std::size(saveKeys), 1));

    // Staged generation 2 is wiped by the DeleteAll that follows, leaving RoadId as the one staged
    // value. Until the commit the reader must still see all of generation 1, not a half-cleared
    // save.
    WriteSave(writer, 2);
    writer.DeleteAll();
    writer.SetInt("RoadId", 9);
    EXPECT_EQ(ReadGenerations(reader), std::vector<int>(std::size(saveKeys), 1));
    writer.Commit();
    EXPECT_EQ(reader.GetInt("RoadId"), 9);
    EXPECT_FALSE(reader.HasKey("UserId"));
}

TEST(SqliteKeyValueStore, SavesSurviveReopeningAndUncommittedOnesDoNot)
{
    TempFolder folder;
    {
        // Opened outside the store's scope, because the warning is logged while the store is being
        // destroyed and the capture must outlive that.
        log::Capture capture;
        {
            SqliteKeyValueStore store(folder.path);
            WriteSave(store, 5);
            store.Commit();
            WriteSave(store, 6); // dropped at close, and said so
        }
        EXPECT_TRUE(capture.Contains("never committed"));
    }
    SqliteKeyValueStore store(folder.path);
    EXPECT_EQ(ReadGenerations(store), std::vector<int>(std::size(saveKeys), 5));
    EXPECT_EQ(store.GetString("PosCarId").size(), 3002u);
}

TEST(SqliteKeyValueStore, MakesOwnerOnlyFolderAndFiles)
{
    // Neither "share" nor the folder below it exists yet, so the store has to create both and give
    // both the owner-only mode.
    TempFolder root;
    const fs::path folder = root.path / "share" / "drift-garage";
    // A mask of 0 takes no bits away, so a folder or file created with wider rights would show
    // them. The mask belongs to the whole process and is put back at the end for the tests that
    // follow.
    mode_t oldMask = ::umask(0); // the modes must not depend on the umask
    {
        SqliteKeyValueStore store(folder);
        WriteSave(store, 1);
        store.Commit();
        EXPECT_EQ(Mode(root.path / "share"), 0700u);
        EXPECT_EQ(Mode(folder), 0700u);
        // Runs while the store is open, so that the write-ahead log, whose presence is checked
        // next, is among the files examined.
        for (const std::string& name : Listing(folder)) EXPECT_EQ(Mode(folder / name), 0600u) << name;
        EXPECT_TRUE(fs::exists(folder / "save.db-wal"));
    }
    ::umask(oldMask);
}

// What a first start cut off midway can leave: the half-made database under
// its temporary name, or (made by hand) an empty save.db. Neither held a save.
TEST(SqliteKeyValueStore, StartsAfreshFromAnInterruptedFirstStart)
{
    // Each pair is a file name and its content, placed in an otherwise empty folder before the
    // store first opens it.
    const std::pair<const char*, const char*> leftovers[] = {
        {"save.db.new", "half"}, {"save.db.new-wal", "half"}, {"save.db", ""}};
    for (const auto& [name, bytes] : leftovers) {
        SCOPED_TRACE(name);
        TempFolder folder;
        WriteBytes(folder.path / name, bytes);
        {
            SqliteKeyValueStore store(folder.path);
            WriteSave(store, 1);
            store.Commit();
        }
        // The store here is a temporary and closes at the end of this statement, before the folder
        // is listed for leftover ".new" files.
        EXPECT_EQ(ReadGenerations(SqliteKeyValueStore(folder.path)), std::vector<int>(std::size(saveKeys), 1));
        for (const std::string& file : Listing(folder.path)) EXPECT_EQ(file.find(".new"), std::string::npos) << file;
    }
}

TEST(SqliteKeyValueStore, RefusesBrokenFilesAndLeavesThemUntouched)
{
    // A real save to damage.
    TempFolder source;
    {
        // The scope closes the store before its file is read, so save.db alone holds the whole
        // save and the damaged copies below are made from complete bytes.
        SqliteKeyValueStore store(source.path);
        WriteSave(store, 3);
        store.Commit();
    }
    const std::string save = ReadBytes(source.path / "save.db");
    // The damage below overwrites bytes 4096 to 8191, so the file must be longer than that.
    ASSERT_GT(save.size(), 8192u);
    ASSERT_FALSE(fs::exists(source.path / "save.db-wal")); // checkpointed at close

    // The fixed seed gives the same garbage on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::string garbage(4096, '\0');
    for (char& c : garbage) c = static_cast<char>(rng());
    std::string damagedPage = save;
    std::fill(damagedPage.begin() + 4096, damagedPage.begin() + 8192, '\xAB');

    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"garbage", [&](const fs::path& f) { WriteBytes(f / "save.db", garbage); }},
        {"a few bytes", [](const fs::path& f) { WriteBytes(f / "save.db", "Gold=5\n"); }},
        {"truncated", [&](const fs::path& f) { WriteBytes(f / "save.db", save.substr(0, 4096)); }},
        // Cut short by less than its last page, or by whole pages: either can
        // read as an empty save.
        {"cut inside a page", [&](const fs::path& f) { WriteBytes(f / "save.db", save.substr(0, save.size() - 1000)); }},
        {"cut by its last page", [&](const fs::path& f) { WriteBytes(f / "save.db", save.substr(0, save.size() - 4096)); }},
        {"cut to a page and a bit", [&](const fs::path& f) { WriteBytes(f / "save.db", save.substr(0, 5000)); }},
        {"damaged page", [&](const fs::path& f) { WriteBytes(f / "save.db", damagedPage); }},
        // A header whose page size reads 0 (the fuzzer's find: the refusal's
        // message once divided by it).
        {"page size zero",
         [&](const fs::path& f) {
             // An SQLite header keeps the page size in bytes 16 and 17; the rest of the file stays
             // as it was.
             std::string zero = save;
             zero[16] = zero[17] = '\0';
             WriteBytes(f / "save.db", zero);
         }},
        {"another program's database",
         [](const fs::path& f) {
             // A perfectly valid database that holds someone else's table. Being readable is not
             // enough: the store must recognise its own format before using a file.
             sqlite3* db = nullptr;
             sqlite3_open((f / "save.db").c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE notes(x); INSERT INTO notes VALUES('mine')", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
        {"a newer save format",
         [&](const fs::path& f) {
             // The real save with just the version number in its header raised to 2. Its contents
             // are intact, so the version alone must cause the refusal.
             WriteBytes(f / "save.db", save);
             sqlite3* db = nullptr;
             sqlite3_open((f / "save.db").c_str(), &db);
             sqlite3_exec(db, "PRAGMA user_version = 2", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        c.make(folder.path);
        // Taken after the case has closed its own connection, so that changes seen later come from
        // the store.
        const std::string before = ReadBytes(folder.path / "save.db");
        const std::set<std::string> filesBefore = Listing(folder.path);
        for (int attempt = 0; attempt < 2; ++attempt) { // a second start-up must not take it for a fresh save
            try {
                SqliteKeyValueStore store(folder.path);
                ADD_FAILURE() << "opened";
            } catch (const StorageError& e) {
                // The message must name the file, so that a player can find what was refused.
                EXPECT_NE(std::string(e.what()).find((folder.path / "save.db").string()), std::string::npos)
                    << e.what();
            }
        }
        EXPECT_EQ(ReadBytes(folder.path / "save.db"), before);
        const std::set<std::string> filesAfter = Listing(folder.path);
        // Extra files beside the save are accepted, but each file that was there before must still
        // be there.
        EXPECT_TRUE(std::includes(filesAfter.begin(), filesAfter.end(), filesBefore.begin(), filesBefore.end()));
    }
}

TEST(SqliteKeyValueStore, UnusableFolderIsReportedWithItsPath)
{
    TempFolder root;
    // The plain file can be neither a folder nor the parent of one, which gives two of the cases.
    // In the third the folder is fine, but the name save.db is taken by a directory.
    WriteBytes(root.path / "file", "x");
    fs::create_directories(root.path / "dbIsFolder" / "save.db");
    fs::create_directories(root.path / "readOnly");
    ::chmod((root.path / "readOnly").c_str(), 0500);

    std::vector<fs::path> folders = {root.path / "file", root.path / "file" / "sub", root.path / "dbIsFolder"};
    if (::geteuid() != 0) folders.push_back(root.path / "readOnly"); // root writes anyway
    for (const fs::path& folder : folders) {
        SCOPED_TRACE(folder.string());
        try {
            SqliteKeyValueStore store(folder);
            ADD_FAILURE() << "opened";
        } catch (const StorageError& e) {
            EXPECT_NE(std::string(e.what()).find(folder.string()), std::string::npos) << e.what();
        }
    }
    ::chmod((root.path / "readOnly").c_str(), 0700);
}

TEST(StorageFolder, DefaultFolderFollowsTheBaseDirectoryRules)
{
    // An absolute first path wins. An empty or relative one is ignored in favour of .local/share
    // under the second, and if that is not absolute either there is nowhere to save and the call
    // throws.
    EXPECT_EQ(DefaultStorageFolderFor("/data", "/home/p"), fs::path("/data/drift-garage"));
    EXPECT_EQ(DefaultStorageFolderFor("", "/home/p"), fs::path("/home/p/.local/share/drift-garage"));
    EXPECT_EQ(DefaultStorageFolderFor("relative", "/home/p"), fs::path("/home/p/.local/share/drift-garage"));
    EXPECT_THROW(DefaultStorageFolderFor("", ""), StorageError);
    EXPECT_THROW(DefaultStorageFolderFor("relative", "also-relative"), StorageError);
}

// A child process saves over and over and is killed at a random moment; the
// save on disk must always be one whole save, and never older than the last
// one the child saw committed.
TEST(SqliteKeyValueStore, KillDuringSaveLeavesOneWholeSave)
{
    TempFolder folder;
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> delayMicros(0, 3000);
    // The generation found on disk after the previous round. Each round must start beyond it.
    int committed = 0;

    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        // The parent holds no open store here, since the one from the last round closed with the
        // loop body. An SQLite connection must not be carried across a fork.
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            try {
                SqliteKeyValueStore store(folder.path);
                // Continues from the save on disk: an empty store reads 0 and starts at 1, and a
                // round that follows generation 11 starts at 12.
                int generation = store.GetInt("RoadId") + 1;
                WriteSave(store, generation);
                store.Commit();
                // Sent after Commit has returned, so the parent knows that this generation is
                // stored. Later ones are not reported. The child leaves through _exit, so it does
                // not unwind into the test code it copied from the parent.
                if (::write(pipeFds[1], &generation, sizeof generation) != sizeof generation) ::_exit(3);
                for (;;) {
                    WriteSave(store, ++generation);
                    store.Commit();
                }
            } catch (...) {
            }
            ::_exit(2);
        }
        ::close(pipeFds[1]);
        int acknowledged = 0;
        // Blocks until the first commit is reported. The parent has closed its own write end, so
        // if the child dies early this returns 0 instead of waiting for ever.
        ssize_t got = ::read(pipeFds[0], &acknowledged, sizeof acknowledged);
        ::usleep(static_cast<useconds_t>(delayMicros(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(pipeFds[0]);
        // Checked after the child has been reaped and the pipe closed, because a failing ASSERT
        // leaves the test at once and would otherwise leave the child running.
        ASSERT_EQ(got, static_cast<ssize_t>(sizeof acknowledged)) << "the child could not save";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself, status " << status;

        SqliteKeyValueStore store(folder.path);
        std::vector<int> generations = ReadGenerations(store);
        // All keys must agree with the first one. A save torn between generations 10 and 11 would
        // show both numbers.
        ASSERT_EQ(generations, std::vector<int>(std::size(saveKeys), generations[0]));
        // The disk may be ahead of the report: with 8 acknowledged and the kill landing after the
        // commit of 11, it holds 11, and anything below 8 would be a lost save.
        ASSERT_GE(generations[0], acknowledged);
        ASSERT_GT(acknowledged, committed);
        committed = generations[0];
    }
}
