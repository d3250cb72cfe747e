/*
 * Stores a save as an SQLite table with one row per key, its value in the integer, real or text
 * column. ReadSave maps the rows onto the fields of StoredSave, working on a temporary copy of the
 * files; WriteSave creates a new database and fills it in one transaction. Both hold the
 * connection in a Db, which closes it at the end of its scope.
 */
#include "SaveFile.h"

#include <sqlite3.h>

#include <stdexcept>
#include <type_traits>
#include <unistd.h>

namespace crash {
namespace {

namespace fs = std::filesystem;

// Sole owner of the connection; it can't be copied, since two owners would close the same handle
// twice.
class Db {
public:
    explicit Db(const fs::path& path, int flags)
    {
        if (sqlite3_open_v2(path.c_str(), &handle, flags, nullptr) != SQLITE_OK)
            throw std::runtime_error("crash::Db: cannot open " + path.string() + ": " + sqlite3_errmsg(handle));
    }
    // sqlite3_close refuses while a prepared statement is still open, so statements have to be
    // finalized before the Db goes out of scope.
    ~Db() { sqlite3_close(handle); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Runs several statements from one text and stops at the first that fails; those before it
    // have already taken effect.
    void Exec(const std::string& sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string why = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error("crash::Db: " + sql.substr(0, 40) + ": " + why);
        }
    }
    sqlite3* Get() { return handle; }

private:
    sqlite3* handle = nullptr;
};

void Read(Db& db, StoredSave& out)
{
    sqlite3_stmt* select = nullptr;
    // Opening a database does not yet read it, so a file that is no database, or has no kv table,
    // shows up here.
    if (sqlite3_prepare_v2(db.Get(), "SELECT key, int, real, text FROM kv", -1, &select, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("crash::ReadSave(): not a save: ") + sqlite3_errmsg(db.Get()));
    while (sqlite3_step(select) == SQLITE_ROW) {
        const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        const int i = sqlite3_column_int(select, 1);
        const float f = static_cast<float>(sqlite3_column_double(select, 2));
        const unsigned char* t = sqlite3_column_text(select, 3);
        const std::string s = t ? reinterpret_cast<const char*>(t) : "";
        // The key alone decides which column counts; the kind column is not read. An unknown key
        // throws, so a key added to the save needs a branch here, while an absent key leaves its
        // field as it was.
        if (key == "UserId") out.userId = s;
        else if (key == "Gold") out.gold = f;
        else if (key == "Diamond") out.diamond = f;
        else if (key == "VideoGetGold") out.videoGetGold = f;
        else if (key == "OffLineGetGold") out.offLineGetGold = f;
        else if (key == "UnlockCarLevel") out.unlockCarLevel = i;
        else if (key == "PosCarId") out.posCarId = s;
        else if (key == "RoadId") out.roadId = i;
        else if (key == "CarModelId") out.carModelId = s;
        else if (key == "RanBuyCarId") out.ranBuyCarId = i;
        else if (key == "CarAllLevel") out.carAllLevel = i;
        else if (key == "LastOutTime") out.lastOutTime = s;
        else if (key == "PhyNum") out.phyNum = i;
        else if (key == "SpeedDoubleSeconds") out.speedDoubleSeconds = f;
        else if (key == "SpeedThreeSecods") out.speedThreeSecods = f;
        else if (key == "SpeedIsAllDay") out.speedIsAllDay = i;
        else if (key == "CarPosUnlockLevel") out.carPosUnlockLevel = i;
        else if (key == "IsFirstIn") out.isFirstIn = i;
        else if (key == "YunId") out.yunId = s;
        else if (key == "SaveCount") out.saveCount = i;
        else throw std::runtime_error("crash::ReadSave(): unknown key \"" + key + "\"");
    }
    sqlite3_finalize(select);
}

} // namespace

StoredSave ReadSave(const fs::path& folder)
{
    StoredSave out;
    if (!fs::exists(folder / "save.db")) return out;
    out.fileExists = true;
    // SQLite folds a log left by a kill into the file when it opens it: do
    // that on a copy, never on what the next start will find.
    const fs::path copy = fs::temp_directory_path() / ("dg-crash-read-" + std::to_string(getpid()));
    fs::remove_all(copy);
    fs::create_directories(copy);
    // The log can hold committed changes that are not yet in save.db, so copying the main file
    // alone would lose them.
    for (const char* name : {"save.db", "save.db-wal"})
        if (fs::exists(folder / name)) fs::copy_file(folder / name, copy / name);
    {
        // Opened for writing because folding in the log changes the file. The inner scope closes
        // the database before its folder is removed.
        Db db(copy / "save.db", SQLITE_OPEN_READWRITE);
        Read(db, out);
    }
    fs::remove_all(copy);
    return out;
}

void WriteSave(const fs::path& folder, const StoredSave& save)
{
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    const fs::path path = folder / "save.db";
    if (fs::exists(path)) throw std::runtime_error("crash::WriteSave(): " + path.string() + " exists");
    Db db(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // The journal mode can't change to WAL inside a transaction, so it is set before BEGIN. The
    // transaction stays open until the COMMIT below, which makes table and rows appear together.
    db.Exec("PRAGMA journal_mode = WAL; BEGIN; CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL "
            "CHECK (kind IN ('int', 'float', 'string')), int INTEGER, real REAL, text TEXT) WITHOUT ROWID; "
            "PRAGMA application_id = 1145525078; PRAGMA user_version = 1;");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db.Get(), "INSERT INTO kv VALUES (?1, ?2, ?3, ?4, ?5)", -1, &insert, nullptr);
    // The C++ type of value picks the column, so kind has to agree with it. Clearing the bindings
    // leaves the other two columns NULL instead of holding the previous row's values.
    const auto put = [&](const char* key, const char* kind, auto value) {
        sqlite3_reset(insert);
        sqlite3_clear_bindings(insert);
        sqlite3_bind_text(insert, 1, key, -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, kind, -1, SQLITE_STATIC);
        if constexpr (std::is_same_v<decltype(value), int>) sqlite3_bind_int(insert, 3, value);
        else if constexpr (std::is_same_v<decltype(value), float>) sqlite3_bind_double(insert, 4, value);
        else sqlite3_bind_text(insert, 5, value.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE) throw std::runtime_error(std::string("crash::WriteSave(): ") + key);
    };
    put("UserId", "string", save.userId);
    put("Gold", "float", save.gold);
    put("Diamond", "float", save.diamond);
    put("VideoGetGold", "float", save.videoGetGold);
    put("UnlockCarLevel", "int", save.unlockCarLevel);
    put("PosCarId", "string", save.posCarId);
    put("RoadId", "int", save.roadId);
    put("CarModelId", "string", save.carModelId);
    put("RanBuyCarId", "int", save.ranBuyCarId);
    put("CarAllLevel", "int", save.carAllLevel);
    put("LastOutTime", "string", save.lastOutTime);
    put("PhyNum", "int", save.phyNum);
    put("SpeedDoubleSeconds", "float", save.speedDoubleSeconds);
    put("SpeedThreeSecods", "float", save.speedThreeSecods);
    put("SpeedIsAllDay", "int", save.speedIsAllDay);
    put("OffLineGetGold", "float", save.offLineGetGold);
    put("CarPosUnlockLevel", "int", save.carPosUnlockLevel);
    put("IsFirstIn", "int", save.isFirstIn);
    put("SaveCount", "int", save.saveCount);
    sqlite3_finalize(insert);
    // The checkpoint has to follow the commit; it moves everything into save.db and cuts the log
    // to zero length.
    db.Exec("COMMIT; PRAGMA wal_checkpoint(TRUNCATE);");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
}

} // namespace crash
