// Power loss under the save store: the disk forgets what was not synced (or
// keeps a random part of it), and the next start must find the last save
// that was reported done, whole. The truth is this file's own ledger of what
// each numbered save wrote, never what the store says about itself.
//
// DG_POWER_LOSS_SAVES=N runs the long form of the random life (N saves;
// the suite runs a short one).

#include "engine/storage/SqliteKeyValueStore.h"
#include "engine/storage/StorageError.h"
#include "support/PowerLossVfs.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <variant>

namespace {

using engine::SqliteKeyValueStore;
using test_storage::PowerLossVfs;
using Survivors = PowerLossVfs::Survivors;
using Value = std::variant<int, float, std::string>;
using Ledger = std::map<std::string, Value>;

constexpr int kInts = 24;
constexpr int kExtras = 5;

// What save number n writes: every int key, a float, a text whose length
// swings from a few bytes to several pages (so saves touch different
// pages, overflow pages included), one of five extra keys, and every 25th
// save wipes everything first.
bool Clears(int n) { return n % 25 == 0; }

Ledger Writes(int n)
{
    Ledger w;
    w["n"] = n;
    for (int i = 0; i < kInts; ++i) w["k" + std::to_string(i)] = n * 31 + i;
    w["f"] = static_cast<float>(n) * 0.25f;
    w["s"] = std::string(static_cast<std::size_t>(5 + (n * 977) % 9000), static_cast<char>('a' + n % 26));
    w["extra" + std::to_string(n % kExtras)] = "save " + std::to_string(n);
    return w;
}

// The whole content the store must hold after saves 1..n.
class Model {
public:
    const Ledger& After(int n)
    {
        while (static_cast<int>(states.size()) <= n) {
            const int next = static_cast<int>(states.size());
            Ledger state = next == 0 || Clears(next) ? Ledger{} : states.back();
            if (next > 0)
                for (auto& [k, v] : Writes(next)) state[k] = v;
            states.push_back(std::move(state));
        }
        return states[static_cast<std::size_t>(n)];
    }

private:
    std::vector<Ledger> states;
};

std::vector<std::string> Universe()
{
    std::vector<std::string> keys{"n", "f", "s"};
    for (int i = 0; i < kInts; ++i) keys.push_back("k" + std::to_string(i));
    for (int i = 0; i < kExtras; ++i) keys.push_back("extra" + std::to_string(i));
    return keys;
}

void Save(SqliteKeyValueStore& store, int n)
{
    if (Clears(n)) store.DeleteAll();
    for (const auto& [key, value] : Writes(n)) {
        if (const int* i = std::get_if<int>(&value)) store.SetInt(key, *i);
        else if (const float* f = std::get_if<float>(&value)) store.SetFloat(key, *f);
        else store.SetString(key, std::get<std::string>(value));
    }
    store.Commit();
}

// Opens the folder as the next start would and reads back every key: the
// number of the save found, after checking that all of it is that save's.
int FoundSave(const std::filesystem::path& folder, Model& model, const std::string& context)
{
    SqliteKeyValueStore store(folder);
    const int found = store.HasKey("n") ? store.GetInt("n") : 0;
    const Ledger& expected = model.After(found);
    for (const std::string& key : Universe()) {
        const auto it = expected.find(key);
        EXPECT_EQ(store.HasKey(key), it != expected.end()) << context << ", save " << found << ", key " << key;
        if (it == expected.end() || !store.HasKey(key)) continue;
        if (const int* i = std::get_if<int>(&it->second)) {
            EXPECT_EQ(store.GetInt(key), *i) << context << ", key " << key;
        } else if (const float* f = std::get_if<float>(&it->second)) {
            EXPECT_EQ(store.GetFloat(key), *f) << context << ", key " << key;
        } else {
            EXPECT_EQ(store.GetString(key), std::get<std::string>(it->second)) << context << ", key " << key;
        }
    }
    return found;
}

bool IsWal(const PowerLossVfs::Event& e) { return e.file.size() > 4 && e.file.substr(e.file.size() - 4) == "-wal"; }

// The event (counted from `from`) whose completion makes the commit durable:
// the first sync of the log after the last write to it.
std::size_t DurablePoint(const std::vector<PowerLossVfs::Event>& events, std::size_t from)
{
    std::size_t lastWalWrite = from;
    for (std::size_t i = from; i < events.size(); ++i)
        if (IsWal(events[i]) && events[i].kind == PowerLossVfs::EventKind::Write) lastWalWrite = i;
    for (std::size_t i = lastWalWrite; i < events.size(); ++i)
        if (IsWal(events[i]) && events[i].kind == PowerLossVfs::EventKind::Sync) return i - from;
    ADD_FAILURE() << "no sync of the log after the save's last write";
    return events.size() - from;
}

// One thing a player's session does to the store, which a cut can stop at
// any of its write points.
enum class Step { FirstStart, FirstSave, Save, ClearingSave, Close };

struct Scenario {
    const char* name;
    int before; // saves done first, untouched
    Step step;
};

// Runs the scenario with the power cut before event `cut` of its step
// (none: runs it whole); returns the step's events and the save found.
struct Outcome {
    std::size_t events = 0;
    std::size_t durablePoint = 0;
    int found = 0;
    bool stepFailed = false;
};

Outcome RunScenario(const Scenario& s, std::optional<std::size_t> cut, Survivors survivors, std::uint64_t seed, Model& model)
{
    test_files::TempFolder folder("dg-power-loss");
    PowerLossVfs disk;
    Outcome out;
    {
        std::unique_ptr<SqliteKeyValueStore> store;
        if (s.step != Step::FirstStart) store = std::make_unique<SqliteKeyValueStore>(folder.path);
        for (int n = 1; n <= s.before; ++n) Save(*store, n);
        const std::size_t from = disk.EventCount();
        if (cut) disk.ArmCutAt(from + *cut);
        try {
            if (s.step == Step::FirstStart) store = std::make_unique<SqliteKeyValueStore>(folder.path);
            else if (s.step == Step::Close) store.reset();
            else Save(*store, s.before + 1);
        } catch (const engine::StorageError&) {
            out.stepFailed = true;
        }
        store.reset();
        out.events = disk.EventCount() - from;
        if (!cut && s.step != Step::Close && s.step != Step::FirstStart) out.durablePoint = DurablePoint(disk.Events(), from);
    }
    disk.Restore(survivors, seed);
    const std::string context = std::string(s.name) + (cut ? ", cut at " + std::to_string(*cut) : "") +
                                (survivors == Survivors::Some ? ", some unsynced writes kept" : "");
    try {
        out.found = FoundSave(folder.path, model, context);
    } catch (const engine::StorageError& e) {
        ADD_FAILURE() << context << ": " << e.what();
        out.found = -1;
    }
    return out;
}

} // namespace

// The layer itself: a database whose commits do not sync loses them to a
// cut, one whose commits sync keeps them. Without this the tests below could
// pass on a layer that forgets nothing.
TEST(PowerLossVfs, ForgetsWhatWasNeverSyncedAndKeepsWhatWas)
{
    for (const char* sync : {"NORMAL", "FULL"}) {
        test_files::TempFolder folder("dg-power-loss-layer");
        const std::string file = (folder.path / "plain.db").string();
        PowerLossVfs disk;
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        const std::string setUp = std::string("PRAGMA journal_mode = WAL; PRAGMA synchronous = ") + sync +
                                  "; CREATE TABLE t (v); INSERT INTO t VALUES (1);";
        ASSERT_EQ(sqlite3_exec(db, setUp.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "INSERT INTO t VALUES (2)", nullptr, nullptr, nullptr), SQLITE_OK);
        disk.CutPower();
        sqlite3_close(db);
        disk.Restore(Survivors::None);

        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // No table at all (NORMAL never synced its creation either) is a
        // loss as well.
        sqlite3_stmt* count = nullptr;
        int rows = -1;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM t", -1, &count, nullptr) == SQLITE_OK && sqlite3_step(count) == SQLITE_ROW)
            rows = sqlite3_column_int(count, 0);
        sqlite3_finalize(count);
        sqlite3_close(db);
        if (std::string(sync) == "FULL") EXPECT_EQ(rows, 2) << "synced commits survive";
        else EXPECT_NE(rows, 2) << "unsynced commits must be lost, or the layer forgets nothing";
    }
}

// Every write point of each step: with only synced bytes kept, the save is
// there exactly when its log was synced; with a random part of the unsynced
// writes kept, it is the previous save or this one, and whole either way.
TEST(PowerLoss, ACutAtEveryWritePointOfASaveLeavesTheLastDurableSaveWhole)
{
    Model model;
    const Scenario scenarios[] = {
        {"the first start, which makes the file", 0, Step::FirstStart},
        {"the first save on a new file", 0, Step::FirstSave},
        {"a save after five", 5, Step::Save},
        {"a save that wipes everything first", 24, Step::ClearingSave},
        {"closing after six saves", 6, Step::Close},
    };
    for (const Scenario& s : scenarios) {
        const Outcome whole = RunScenario(s, std::nullopt, Survivors::None, 0, model);
        const bool saves = s.step != Step::Close && s.step != Step::FirstStart;
        const int last = saves ? s.before + 1 : s.before;
        ASSERT_EQ(whole.found, last) << s.name;
        // The log is emptied after every save, so closing has nothing left
        // to write; every other step writes.
        if (s.step == Step::Close) EXPECT_EQ(whole.events, 0u) << s.name;
        else ASSERT_GT(whole.events, 0u) << s.name;
        std::printf("power loss: %s: %zu write points, each in both survivor modes\n", s.name, whole.events + 1);
        for (std::size_t cut = 0; cut <= whole.events; ++cut) {
            const Outcome none = RunScenario(s, cut, Survivors::None, 0, model);
            const Outcome some = RunScenario(s, cut, Survivors::Some, cut * 7919 + 1, model);
            if (!saves) {
                EXPECT_EQ(none.found, last) << s.name << ", cut at " << cut;
                EXPECT_EQ(some.found, last) << s.name << ", cut at " << cut;
                continue;
            }
            const bool durable = cut > whole.durablePoint;
            EXPECT_EQ(none.found, durable ? last : last - 1) << s.name << ", cut at " << cut << " of " << whole.events;
            EXPECT_EQ(none.stepFailed, !durable) << s.name << ", cut at " << cut << ": a save is reported done exactly when it is durable";
            if (durable) {
                EXPECT_EQ(some.found, last) << s.name << ", cut at " << cut;
            } else {
                EXPECT_TRUE(some.found == last || some.found == last - 1) << s.name << ", cut at " << cut << ": found " << some.found;
            }
        }
    }
}

// A long life: runs of saves, each ended by a cut at a random write point
// (or now and then by a clean quit), either survivor mode, and every start
// finds the last save reported done (or, for a save the cut interrupted,
// possibly that one), whole.
TEST(PowerLoss, RandomCutsOverManySavesNeverLoseOrMixASave)
{
    const char* env = std::getenv("DG_POWER_LOSS_SAVES");
    const int total = env ? std::max(1, std::atoi(env)) : 300;
    std::mt19937_64 random(20261225);
    Model model;
    test_files::TempFolder folder("dg-power-loss-life");
    PowerLossVfs disk;
    int acknowledged = 0, attempted = 0, cuts = 0, interrupted = 0, keptInterrupted = 0;
    while (attempted < total) {
        const int found = FoundSave(folder.path, model, "start after save " + std::to_string(acknowledged));
        ASSERT_TRUE(found == acknowledged || found == attempted) << "found save " << found << ", last done " << acknowledged;
        if (found != acknowledged) ++keptInterrupted;
        acknowledged = attempted = found;
        const bool cleanQuit = random() % 8 == 0;
        const int run = 1 + static_cast<int>(random() % 8);
        {
            SqliteKeyValueStore store(folder.path);
            for (int i = 0; i < run && attempted < total; ++i) {
                // The cut lands within the next save's writes (some twenty
                // events), at a point of its own.
                if (!cleanQuit && i == run - 1) disk.ArmCutAt(disk.EventCount() + random() % 24);
                ++attempted;
                try {
                    Save(store, attempted);
                    acknowledged = attempted;
                } catch (const engine::StorageError&) {
                    ++interrupted;
                    break;
                }
            }
        }
        const Survivors survivors = random() % 2 ? Survivors::Some : Survivors::None;
        if (disk.IsDead()) ++cuts;
        disk.Restore(survivors, random());
        if (attempted != acknowledged && survivors == Survivors::None) {
            EXPECT_EQ(FoundSave(folder.path, model, "after an interrupted save"), acknowledged);
            attempted = acknowledged;
        }
    }
    EXPECT_GE(FoundSave(folder.path, model, "the end"), acknowledged);
    std::printf("power loss: %d saves, %d cuts, %d of them inside a save; %d interrupted saves survived whole\n", total, cuts,
                interrupted, keptInterrupted);
    EXPECT_GT(interrupted, total / 20) << "the cuts must land inside saves";
}
