#include "engine/storage/SqliteKeyValueStore.h"

#include "engine/core/Log.h"
#include "engine/core/PlaceFile.h"
#include "engine/storage/PersistFiles.h"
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
#include <vector>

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
    if (rc != SQLITE_OK) {
        // A first start on a full disk leaves nothing behind.
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
            std::filesystem::path leftover = temporary;
            leftover += suffix;
            ::unlink(leftover.c_str());
        }
        throw StorageError(fmt::format("SqliteKeyValueStore(): cannot set up '{}': {}", temporary.string(), cause));
    }

    // link, not rename: a save.db that appeared meanwhile is never replaced.
    const int linkError = PlaceNewFile(temporary, path);
    if (linkError != 0 && linkError != EEXIST)
        throw StorageError(
            fmt::format("SqliteKeyValueStore(): cannot create '{}': {}", path.string(), Cause(linkError)));
    SyncFolderOf(path);
}

std::uint32_t BigEndian(const unsigned char* bytes, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

// A database cut short (a copy that stopped midway, a disk that lost its
// tail) can read as an empty one: SQLite takes the missing pages for empty
// ones and its integrity check passes, and the game would start afresh and
// save over it. Its header says how long it must be: a whole number of
// pages, and no fewer than the header counts when that count is current.
// A -wal file with content may hold what is missing (a checkpoint cut off
// midway is finished from it), so the file is then left to SQLite.
void CheckWholePages(int fd, const std::filesystem::path& path, std::uint64_t size)
{
    std::filesystem::path log = path;
    log += "-wal";
    struct stat logInfo {};
    if (::stat(log.c_str(), &logInfo) == 0 && logInfo.st_size > 0) return;

    std::array<unsigned char, sqliteHeaderSize> header {};
    if (::pread(fd, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()))
        throw StorageError(fmt::format("SqliteKeyValueStore(): cannot read '{}': {}", path.string(), Cause(errno)));
    const std::uint32_t pageSizeField = BigEndian(&header[16], 2);
    const std::uint64_t pageSize = pageSizeField == 1 ? 65536 : pageSizeField;
    const std::uint32_t headerPages = BigEndian(&header[28], 4);
    const bool countIsCurrent = BigEndian(&header[92], 4) == BigEndian(&header[24], 4) && headerPages != 0;
    const bool pageSizeValid = pageSize >= 512 && (pageSize & (pageSize - 1)) == 0;
    if (!pageSizeValid)
        throw StorageError(fmt::format("SqliteKeyValueStore(): '{}' is damaged (its header gives a page size of {}); "
                                       "it is left untouched",
                                       path.string(), pageSize));
    if (size % pageSize != 0 || (countIsCurrent && size < headerPages * pageSize))
        throw StorageError(fmt::format("SqliteKeyValueStore(): '{}' is damaged (cut short: {} bytes, {} expected); "
                                       "it is left untouched",
                                       path.string(), size, countIsCurrent ? headerPages * pageSize : size - size % pageSize));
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
    CheckWholePages(file.Get(), path, static_cast<std::uint64_t>(info.st_size));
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
        std::string text = code == message ? message : fmt::format("{} ({})", message, code);
        // "disk I/O error" alone does not tell a full disk from a broken one.
        // Only a failure of the disk's has a system cause of its own; any
        // other would show one left over from an earlier call.
        const int primary = sqlite3_errcode(handle) & 0xff;
        const bool diskFailure =
            primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY;
        if (int system = sqlite3_system_errno(handle); diskFailure && system != 0) text += fmt::format(": {}", Cause(system));
        return text;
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

// Opens the file read-only in effect and checks that it is a whole save of
// this game; true when it is an empty database to set up. Throws
// StorageError and leaves the file as it was.
bool SqliteKeyValueStore::OpenAndCheck()
{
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
    // SQLite opens a file it may not write read-only without a word; every
    // save would then fail. Say so now, with the cause.
    if (sqlite3_db_readonly(db->handle, "main") == 1) {
        std::string cause = ::access(db->path.c_str(), W_OK) != 0 ? Cause(errno) : "opened read-only";
        throw StorageError(fmt::format("SqliteKeyValueStore(): '{}' cannot be written ({}); it is left untouched",
                                       db->path, cause));
    }
    db->Exec("PRAGMA query_only = ON", "cannot open");
    sqlite3_busy_timeout(db->handle, 2000);

    // A check that could not run (a full disk, no memory for the shared
    // index) says nothing about the file, and the message says so.
    std::string check;
    if (!db->TryQueryText("PRAGMA integrity_check", check)) {
        const int code = sqlite3_errcode(db->handle) & 0xff;
        if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
            throw StorageError(fmt::format("SqliteKeyValueStore(): '{}' is damaged ({}); it is left untouched",
                                           db->path, db->ErrorText()));
        throw StorageError(fmt::format("SqliteKeyValueStore(): cannot read '{}': {}; it is left untouched", db->path,
                                       db->ErrorText()));
    }
    if (check != "ok")
        throw StorageError(fmt::format("SqliteKeyValueStore(): '{}' is damaged ({}); it is left untouched", db->path,
                                       check));

    std::int64_t owner = std::stoll(db->QueryText("PRAGMA application_id", "cannot read"));
    std::int64_t tables = std::stoll(db->QueryText("SELECT count(*) FROM sqlite_schema", "cannot read"));
    std::int64_t version = std::stoll(db->QueryText("PRAGMA user_version", "cannot read"));
    const bool empty = owner == 0 && tables == 0;
    if (!empty && owner != applicationId)
        throw StorageError(fmt::format(
            "SqliteKeyValueStore(): '{}' is not a save file of this game; it is left untouched", db->path));
    if (!empty && version != schemaVersion)
        throw StorageError(fmt::format("SqliteKeyValueStore(): '{}' has save format {}, this build reads {}; "
                                       "it is left untouched",
                                       db->path, version, schemaVersion));
    return empty;
}

SqliteKeyValueStore::SqliteKeyValueStore(const std::filesystem::path& folder)
    : path(folder / fileName), db(std::make_unique<Connection>())
{
    EnsurePrivateFolder(folder);
    TightenPrivateFolder(folder);
    db->path = path.string();

    if (CheckExistingFile(path)) CreateDatabase(path);

    // SQLite makes an empty log and its index as it opens a database in WAL
    // mode; when the file is refused, those that were not there before go
    // again, so the folder is left exactly as it was found.
    std::vector<std::filesystem::path> sideFiles;
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path side = path;
        side += suffix;
        struct stat info {};
        if (::lstat(side.c_str(), &info) != 0 && errno == ENOENT) sideFiles.push_back(side);
    }
    bool empty = false;
    try {
        empty = OpenAndCheck();
    } catch (const StorageError&) {
        db.reset();
        for (const std::filesystem::path& side : sideFiles) {
            struct stat info {};
            if (::lstat(side.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                (info.st_size == 0 || side.string().ends_with("-shm")))
                ::unlink(side.c_str());
        }
        throw;
    }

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

// Without this the -wal file grows by a page or two with every save until
// SQLite's own checkpoint at 1000 pages (about 4 MB), and on a small volume
// a save fails long before that. Copying the save into the database and
// emptying the log right after each commit keeps the log at zero bytes
// between saves. Durability is unchanged: the save was synced in the log
// before; the checkpoint syncs the database before it empties the log, and
// one cut off midway is finished from the log at the next open. A
// checkpoint that fails (a full disk that the database cannot grow on)
// leaves the log as it is, to be tried again after the next save.
void SqliteKeyValueStore::TruncateLog()
{
    int logFrames = 0;
    int copied = 0;
    if (sqlite3_wal_checkpoint_v2(db->handle, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copied) != SQLITE_OK)
        log::Warn("SqliteKeyValueStore::Commit(): the save is kept, but the log of '{}' could not be emptied "
                  "({} of {} pages copied): {}",
                  db->path, copied, logFrames, db->ErrorText());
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

    if (written && db->Step(db->commit)) {
        TruncateLog();
        PersistSavedFiles();
        return;
    }

    // Keep the message of the failure before the rollback replaces it.
    std::string cause = db->ErrorText();
    if (sqlite3_get_autocommit(db->handle) == 0 && !db->Step(db->rollback))
        log::Error("SqliteKeyValueStore::Commit(): rollback in '{}' failed: {}", db->path, sqlite3_errmsg(db->handle));
    throw StorageError(fmt::format("SqliteKeyValueStore::Commit(): cannot save to '{}': {}; the previous save is kept",
                                   db->path, cause));
}

} // namespace engine
