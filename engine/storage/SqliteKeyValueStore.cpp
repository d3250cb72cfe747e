#include "engine/storage/SqliteKeyValueStore.h"

#include "engine/core/Log.h"
#include "engine/storage/StorageError.h"
#include "engine/storage/StorageFolder.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// Marks a database as this game's save ("DGSV"), so a foreign SQLite file
// that happens to sit under our name is refused instead of written into.
constexpr std::int32_t applicationId = 0x44475356;
constexpr int schemaVersion = 1;

constexpr std::array<char, 16> sqliteMagic = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                              'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
constexpr std::size_t sqliteHeaderSize = 100;

constexpr const char* kindNames[] = {"int", "float", "string"};

std::string Cause(int error) { return std::strerror(error); }

// Closes a file descriptor on every path out.
class Fd {
public:
    explicit Fd(int fd) : fd(fd) {}
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd; }

private:
    int fd;
};

constexpr const char* setUpSql = "BEGIN IMMEDIATE;"
                                 "CREATE TABLE kv ("
                                 "  key TEXT PRIMARY KEY NOT NULL,"
                                 "  kind TEXT NOT NULL CHECK (kind IN ('int', 'float', 'string')),"
                                 "  int INTEGER,"
                                 "  real REAL,"
                                 "  text TEXT"
                                 ") WITHOUT ROWID;"
                                 "PRAGMA application_id = 1145525078;" // applicationId
                                 "PRAGMA user_version = 1;"            // schemaVersion
                                 "COMMIT;";
static_assert(applicationId == 1145525078 && schemaVersion == 1, "setUpSql writes these numbers");

void SyncFolderOf(const std::filesystem::path& path)
{
    std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0 || ::fsync(dir.Get()) != 0)
        throw StorageError(
            fmt::format("SqliteKeyValueStore(): cannot sync the folder of '{}': {}", path.string(), Cause(errno)));
}

// Makes a new, empty save database at `path`. It is built under a temporary
// name and linked into place whole, so save.db is either missing or a
// complete database in WAL mode: a first start cut off midway leaves nothing
// that a later start could take for a broken save. The file is made
// owner-only; SQLite gives its -wal and -shm files the same mode.
void CreateDatabase(const std::filesystem::path& path)
{
    std::filesystem::path temporary = path;
    temporary += ".new";
    // Leftovers of a first start cut off midway: they never held a save.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        std::filesystem::path leftover = temporary;
        leftover += suffix;
        if (::unlink(leftover.c_str()) != 0 && errno != ENOENT)
            throw StorageError(
                fmt::format("SqliteKeyValueStore(): cannot remove '{}': {}", leftover.string(), Cause(errno)));
    }

    {
        Fd file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (file.Get() < 0 || ::fchmod(file.Get(), 0600) != 0)
            throw StorageError(
                fmt::format("SqliteKeyValueStore(): cannot create '{}': {}", temporary.string(), Cause(errno)));
    }

    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(temporary.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(handle, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(handle, setUpSql, nullptr, nullptr, nullptr);
    std::string cause = handle ? sqlite3_errmsg(handle) : "out of memory";
    // Closing the only connection checkpoints the set-up into the file,
    // syncs it and removes the -wal file.
    if (int closed = sqlite3_close(handle); rc == SQLITE_OK && closed != SQLITE_OK) {
        rc = closed;
        cause = sqlite3_errstr(closed);
    }
    // Closing reports success even when its checkpoint failed (a write error
    // midway): the set-up then still lies in the -wal file, which the link
    // below would leave behind, making a save.db that is only half a database.
    std::filesystem::path log = temporary;
    log += "-wal";
    if (rc == SQLITE_OK && ::access(log.c_str(), F_OK) == 0) {
        rc = SQLITE_IOERR;
        cause = "the set-up did not reach the file";
    }
    if (rc != SQLITE_OK)
        throw StorageError(fmt::format("SqliteKeyValueStore(): cannot set up '{}': {}", temporary.string(), cause));

    // link, not rename: a save.db that appeared meanwhile is never replaced.
    int linked = ::link(temporary.c_str(), path.c_str());
    int linkError = errno;
    ::unlink(temporary.c_str());
    if (linked != 0 && linkError != EEXIST)
        throw StorageError(
            fmt::format("SqliteKeyValueStore(): cannot create '{}': {}", path.string(), Cause(linkError)));
    SyncFolderOf(path);
}

// True when the file is missing (a fresh save); throws when it is there but
// cannot be a SQLite database. An empty file passes: SQLite takes it for an
// empty database, and so do we. Checked before SQLite sees the file
// so that nothing of SQLite's ever touches a foreign file.
bool CheckExistingFile(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return true;
        throw StorageError(fmt::format("SqliteKeyValueStore(): cannot open '{}': {}", path.string(), Cause(errno)));
    }
    if (!S_ISREG(info.st_mode))
        throw StorageError(fmt::format("SqliteKeyValueStore(): '{}' is not a regular file", path.string()));
    if (info.st_size == 0) return false;

    Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0)
        throw StorageError(fmt::format("SqliteKeyValueStore(): cannot open '{}': {}", path.string(), Cause(errno)));
    std::array<char, sqliteMagic.size()> header {};
    ssize_t got = ::read(file.Get(), header.data(), header.size());
    if (got < 0)
        throw StorageError(fmt::format("SqliteKeyValueStore(): cannot read '{}': {}", path.string(), Cause(errno)));
    if (static_cast<std::size_t>(info.st_size) < sqliteHeaderSize || static_cast<std::size_t>(got) != header.size() ||
        header != sqliteMagic)
        throw StorageError(fmt::format(
            "SqliteKeyValueStore(): '{}' is not a SQLite database; it is left untouched", path.string()));
    return false;
}

} // namespace

struct SqliteKeyValueStore::Connection {
    sqlite3* handle = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* clear = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    std::string path;

    ~Connection()
    {
        for (sqlite3_stmt* statement : {select, upsert, clear, begin, commit, rollback}) sqlite3_finalize(statement);
        sqlite3_close_v2(handle);
    }

    // SQLite's message for the latest failure, with the name of its code
    // when that says more.
    std::string ErrorText() const
    {
        std::string message = sqlite3_errmsg(handle);
        std::string code = sqlite3_errstr(sqlite3_extended_errcode(handle));
        return code == message ? message : fmt::format("{} ({})", message, code);
    }

    [[noreturn]] void Fail(std::string_view function, std::string_view what) const
    {
        throw StorageError(fmt::format("{}: {} '{}': {}", function, what, path, ErrorText()));
    }

    void Exec(const char* sql, std::string_view what)
    {
        if (sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail("SqliteKeyValueStore()", what);
    }

    sqlite3_stmt* Prepare(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(handle, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
            Fail("SqliteKeyValueStore()", "cannot prepare the statements of");
        return statement;
    }

    // Runs a statement and gives the first column of its first row; false
    // when SQLite fails (ErrorText says why).
    bool TryQueryText(const char* sql, std::string& result)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr) != SQLITE_OK) return false;
        result.clear();
        int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            result = text ? reinterpret_cast<const char*>(text) : "";
            do rc = sqlite3_step(statement);
            while (rc == SQLITE_ROW);
        }
        sqlite3_finalize(statement);
        return rc == SQLITE_DONE;
    }

    std::string QueryText(const char* sql, std::string_view what)
    {
        std::string result;
        if (!TryQueryText(sql, result)) Fail("SqliteKeyValueStore()", what);
        return result;
    }

    // Runs a statement that changes something, then makes it reusable.
    bool Step(sqlite3_stmt* statement)
    {
        int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        return rc == SQLITE_DONE;
    }
};

SqliteKeyValueStore::SqliteKeyValueStore(const std::filesystem::path& folder)
    : path(folder / fileName), db(std::make_unique<Connection>())
{
    EnsurePrivateFolder(folder);
    db->path = path.string();

    if (CheckExistingFile(path)) CreateDatabase(path);

    // No SQLITE_OPEN_CREATE: the file exists by now, and SQLite must never
    // make one under another mode.
    if (sqlite3_open_v2(db->path.c_str(), &db->handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE, nullptr) !=
        SQLITE_OK) {
        if (db->handle == nullptr)
            throw StorageError(fmt::format("SqliteKeyValueStore(): cannot open '{}': out of memory", db->path));
        db->Fail("SqliteKeyValueStore()", "cannot open");
    }
    // Until the file has passed every check below, nothing may write to it:
    // closing must not checkpoint a -wal file into it, and no statement may
    // change it.
    sqlite3_db_config(db->handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    db->Exec("PRAGMA query_only = ON", "cannot open");
    sqlite3_busy_timeout(db->handle, 2000);

    std::string check;
    if (!db->TryQueryText("PRAGMA integrity_check", check)) check = db->ErrorText();
    if (check != "ok")
        throw StorageError(fmt::format("SqliteKeyValueStore(): '{}' is damaged ({}); it is left untouched", db->path,
                                       check));

    std::int64_t owner = std::stoll(db->QueryText("PRAGMA application_id", "cannot read"));
    std::int64_t tables = std::stoll(db->QueryText("SELECT count(*) FROM sqlite_schema", "cannot read"));
    std::int64_t version = std::stoll(db->QueryText("PRAGMA user_version", "cannot read"));
    bool empty = owner == 0 && tables == 0;
    if (!empty && owner != applicationId)
        throw StorageError(fmt::format(
            "SqliteKeyValueStore(): '{}' is not a save file of this game; it is left untouched", db->path));
    if (!empty && version != schemaVersion)
        throw StorageError(fmt::format("SqliteKeyValueStore(): '{}' has save format {}, this build reads {}; "
                                       "it is left untouched",
                                       db->path, version, schemaVersion));

    db->Exec("PRAGMA query_only = OFF", "cannot open");
    sqlite3_db_config(db->handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

    // WAL with synchronous FULL. A commit appends the changed pages and a
    // commit record to the -wal file and fsyncs it before Commit returns, so
    // a save that Commit reported survives a kill of the process and a loss
    // of power alike. Atomicity comes from the commit record: frames without
    // one are ignored when the database is next opened, so a save cut off
    // midway leaves the previous one. (WAL with NORMAL skips that fsync and
    // may lose the latest saves on power loss; the rollback journal costs
    // two or more fsyncs and a folder sync per commit.)
    if (db->QueryText("PRAGMA journal_mode = WAL", "cannot set the journal of") != "wal")
        throw StorageError(fmt::format("SqliteKeyValueStore(): '{}' refused the write-ahead log", db->path));
    db->Exec("PRAGMA synchronous = FULL", "cannot set the sync mode of");

    if (empty) db->Exec(setUpSql, "cannot set up");

    db->select = db->Prepare("SELECT kind, int, real, text FROM kv WHERE key = ?1");
    db->upsert = db->Prepare("INSERT OR REPLACE INTO kv (key, kind, int, real, text) VALUES (?1, ?2, ?3, ?4, ?5)");
    db->clear = db->Prepare("DELETE FROM kv");
    db->begin = db->Prepare("BEGIN IMMEDIATE");
    db->commit = db->Prepare("COMMIT");
    db->rollback = db->Prepare("ROLLBACK");
}

SqliteKeyValueStore::~SqliteKeyValueStore()
{
    if (HasUncommittedChanges())
        log::Warn("SqliteKeyValueStore: closing '{}' drops changes that were never committed", db->path);
}

std::optional<SqliteKeyValueStore::Value> SqliteKeyValueStore::LoadCommitted(std::string_view key) const
{
    sqlite3_stmt* select = db->select;
    sqlite3_bind_text(select, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    int rc = sqlite3_step(select);
    if (rc == SQLITE_DONE) {
        sqlite3_reset(select);
        return std::nullopt;
    }
    if (rc != SQLITE_ROW) {
        sqlite3_reset(select);
        db->Fail("SqliteKeyValueStore::Get()", fmt::format("cannot read key \"{}\" from", key));
    }

    std::string_view kind(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)),
                          static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
    std::optional<Value> value;
    if (kind == kindNames[0]) {
        value.emplace(static_cast<std::int32_t>(sqlite3_column_int64(select, 1)));
    } else if (kind == kindNames[1]) {
        value.emplace(static_cast<float>(sqlite3_column_double(select, 2)));
    } else {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 3));
        value.emplace(std::in_place_type<std::string>, text ? text : "",
                      static_cast<std::size_t>(sqlite3_column_bytes(select, 3)));
    }
    sqlite3_reset(select);
    return value;
}

void SqliteKeyValueStore::WriteCommitted(bool clearAll, std::span<const Change> changes)
{
    if (!db->Step(db->begin)) db->Fail("SqliteKeyValueStore::Commit()", "cannot start a save in");

    bool written = !clearAll || db->Step(db->clear);
    sqlite3_stmt* upsert = db->upsert;
    for (std::size_t i = 0; written && i < changes.size(); ++i) {
        const Change& change = changes[i];
        std::size_t kind = change.value->index();
        sqlite3_bind_text(upsert, 1, change.key.data(), static_cast<int>(change.key.size()), SQLITE_STATIC);
        sqlite3_bind_text(upsert, 2, kindNames[kind], -1, SQLITE_STATIC);
        sqlite3_bind_null(upsert, 3);
        sqlite3_bind_null(upsert, 4);
        sqlite3_bind_null(upsert, 5);
        if (const auto* number = std::get_if<std::int32_t>(change.value)) {
            sqlite3_bind_int(upsert, 3, *number);
        } else if (const auto* real = std::get_if<float>(change.value)) {
            sqlite3_bind_double(upsert, 4, static_cast<double>(*real));
        } else {
            const std::string& text = std::get<std::string>(*change.value);
            sqlite3_bind_text(upsert, 5, text.c_str(), static_cast<int>(text.size()), SQLITE_STATIC);
        }
        written = db->Step(upsert);
    }
    sqlite3_clear_bindings(upsert);

    if (written && db->Step(db->commit)) return;

    // Keep the message of the failure before the rollback replaces it.
    std::string cause = db->ErrorText();
    if (sqlite3_get_autocommit(db->handle) == 0 && !db->Step(db->rollback))
        log::Error("SqliteKeyValueStore::Commit(): rollback in '{}' failed: {}", db->path, sqlite3_errmsg(db->handle));
    throw StorageError(fmt::format("SqliteKeyValueStore::Commit(): cannot save to '{}': {}; the previous save is kept",
                                   db->path, cause));
}

} // namespace engine
