/*
 * Answers count, first-match and save requests from an SQLite file instead of a server. Each
 * request is checked on the calling thread, copied into a plain record and queued as a job; one
 * worker thread (in the browser's build, a step of the main loop) runs the jobs in order and opens
 * the database on first use. Guard() turns exceptions from the SQL into CloudError values, and
 * CloudDelivery carries the answer to the callback. One mutex covers the job queue and its stop
 * flag, while the database handle belongs to whatever runs the jobs. Initialize() has to come
 * before the first request; stopping drops the jobs still queued.
 */
#include "engine/cloud/LocalCloudStore.h"

#include "engine/cloud/CloudChecks.h"
#include "engine/cloud/CloudDelivery.h"
#include "engine/cloud/CloudNames.h"
#include "engine/storage/PersistFiles.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

namespace engine {

namespace {

// Open() writes this to the file's user_version and refuses a file with a higher number. A file
// with a lower one only gets tables and indexes it lacks, so changing the columns of an existing
// table takes a migration step as well as a new number.
constexpr int schemaVersion = 1;

// Fields in a table of their own so that equality queries are an indexed
// lookup; revision orders objects by their latest write, newest first.
constexpr const char* schemaSql = R"sql(
CREATE TABLE IF NOT EXISTS objects (
  class TEXT NOT NULL,
  id TEXT NOT NULL,
  createdAt TEXT NOT NULL,
  updatedAt TEXT NOT NULL,
  revision INTEGER NOT NULL,
  PRIMARY KEY (class, id)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS objects_by_revision ON objects (class, revision);
CREATE TABLE IF NOT EXISTS fields (
  class TEXT NOT NULL,
  id TEXT NOT NULL,
  name TEXT NOT NULL,
  value TEXT NOT NULL,
  PRIMARY KEY (class, id, name)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS fields_by_value ON fields (class, name, value);
)sql";

using FieldList = std::vector<std::pair<std::string, std::string>>;

// Plain copy of a query, so that a job needs nothing of the caller's CloudQuery once the call has
// returned. An object must meet all the constraints; an empty list matches the whole class.
struct QueryRecord {
    std::string className;
    FieldList constraints;
};

// In a save, an empty id marks a new object and Save() makes the id. In a lookup, First() fills in
// the id and the fields from the file.
struct ObjectRecord {
    std::string className;
    std::string id;
    FieldList fields;
};

// Carries the message of a failed SQLite or folder call. Open() puts the file's path in front of
// it, and Guard() turns it into a CloudErrorKind::Storage error.
class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Owns one prepared statement and finalizes it at the end of its scope, also when an exception
// passes through. Open() depends on this: sqlite3_close() refuses a connection that still has
// unfinalized statements.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql) : db(db)
    {
        // The length is passed along, so the SQL needs no terminating zero. When preparing fails
        // SQLite leaves stmt null, so nothing leaks although the destructor of a half-built
        // Statement does not run.
        if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
            throw DbError(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void Bind(int index, std::string_view text)
    {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the text may change or go away
        // before Step(). The callers pass std::string, whose data() is not null even when empty; a
        // null pointer would bind NULL, which the NOT NULL columns refuse.
        Check(sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    }
    void Bind(int index, sqlite3_int64 value) { Check(sqlite3_bind_int64(stmt, index, value)); }
    // True while there is a row.
    bool Step()
    {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        // A lock that outlasted the busy handler and a statement cut short by the progress handler
        // both end up here as well.
        throw DbError(sqlite3_errmsg(db));
    }
    // SQLITE_CONSTRAINT instead of an exception, for the id retry.
    int StepCode() { return sqlite3_step(stmt) & 0xff; }
    std::string Text(int column) const
    {
        // The text has to be fetched before its byte count, because the fetch may convert the
        // value to UTF-8 and change the length. NULL reads as an empty string.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
    }
    sqlite3_int64 Int(int column) const { return sqlite3_column_int64(stmt, column); }
    void Reset()
    {
        // A statement that has been stepped takes no new bindings until it is reset, so loops that
        // run one statement repeatedly call this between rounds.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }

private:
    void Check(int rc)
    {
        if (rc != SQLITE_OK) throw DbError(sqlite3_errmsg(db));
    }
    sqlite3* db;
    sqlite3_stmt* stmt = nullptr;
};

void Exec(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // The message is SQLite's own allocation: it is copied first, then released with
        // sqlite3_free(), and only then does the exception leave.
        std::string text = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw DbError(text);
    }
}

// mkdir -p with mode 0700 for what it makes; an existing folder is used as it is.
void MakePrivateFolder(const std::filesystem::path& folder)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) throw DbError(fmt::format("'{}' exists and is not a folder", folder.string()));
        return;
    }
    // Only "does not exist" leads on to creating the folder. Any other failure, such as a parent
    // that may not be searched, is reported as it is.
    if (errno != ENOENT) throw DbError(fmt::format("cannot open '{}': {}", folder.string(), std::strerror(errno)));
    const std::filesystem::path parent = folder.parent_path();
    // Makes the missing parents from the top down. The recursion ends at a folder that exists, at
    // a relative path's first part, whose parent is empty, or at the root, which is its own
    // parent.
    if (!parent.empty() && parent != folder) MakePrivateFolder(parent);
    // The umask can take bits away from the mode given here, so the chmod below sets exactly 0700
    // on a folder this call made.
    if (::mkdir(folder.c_str(), 0700) != 0) {
        // Another process may have made the folder since the stat above. A path with a trailing
        // slash also lands here, since its parent step has just made the same folder.
        if (errno == EEXIST && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return;
        throw DbError(fmt::format("cannot create '{}': {}", folder.string(), std::strerror(errno)));
    }
    ::chmod(folder.c_str(), 0700);
}

// The same form as the server's time stamps: 2026-01-31T12:00:00.123Z.
std::string UtcNow()
{
    // Seconds and milliseconds both come from this one reading, so they cannot disagree:
    // 1769860800123 ms gives 12:00:00 and 123. The fields have fixed widths and are in UTC, so
    // comparing two stamps as text orders them by time, which First() relies on when it sorts by
    // createdAt.
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm parts {};
    gmtime_r(&seconds, &parts);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", parts.tm_year + 1900, parts.tm_mon + 1,
                       parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, millis);
}

// Builds the condition shared by Count() and First(). Parameter 1 is the class and constraint i
// takes parameters 2 + 2i and 3 + 2i, so two constraints use ?2, ?3 and ?4, ?5. Only these numbers
// go into the SQL text; names and values are bound. EXISTS keeps one row per object, so the count
// is a count of objects.
std::string WhereSql(std::size_t constraintCount)
{
    std::string sql = "o.class = ?1";
    for (std::size_t i = 0; i < constraintCount; ++i) {
        sql += fmt::format(" AND EXISTS (SELECT 1 FROM fields f WHERE f.class = o.class AND f.id = o.id"
                           " AND f.name = ?{} AND f.value = ?{})",
                           2 + 2 * i, 3 + 2 * i);
    }
    return sql;
}

// Must follow the numbering in WhereSql(), and the constraint list must be the one whose size was
// given there.
void BindWhere(Statement& statement, const QueryRecord& query)
{
    statement.Bind(1, query.className);
    int index = 2;
    for (const auto& [name, value] : query.constraints) {
        statement.Bind(index++, name);
        statement.Bind(index++, value);
    }
}

QueryRecord ToRecord(const CloudQuery& query)
{
    QueryRecord record;
    record.className = query.ClassName();
    record.constraints.assign(query.Constraints().begin(), query.Constraints().end());
    return record;
}

} // namespace

// Holds everything the jobs touch. Jobs keep a plain pointer to it, which stays valid because
// Stop() discards waiting jobs and joins the worker before the store lets go of it.
struct LocalCloudStore::Impl {
    Impl(LocalCloudStoreDef d, MainThreadQueue& queue)
        : def(std::move(d)), delivery(queue), gate(queue.Jobs()), mainQueue(queue), rng(std::random_device{}())
    {
#if !defined(__EMSCRIPTEN__)
        // Started in the constructor's body, when all the members that Run() uses have been built.
        worker = std::thread([this] { Run(); });
#endif
    }

    LocalCloudStoreDef def;
    CloudDelivery delivery;
    JobGate& gate;
    MainThreadQueue& mainQueue;
    // False once stopped: a step posted to the main loop (the browser's
    // build, which has no worker) finds the store gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    // Main thread.
    bool initialised = false;
    // Makes Stop() run once, although both Shutdown() and the destructor call it.
    bool shutDown = false;

    // Guards jobs and stopping; SeedIds() also takes it to order its write to rng.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    // Read by SQLite's busy and progress handlers, so a locked or slow
    // database never holds up Shutdown().
    std::atomic<bool> abort{false};

    // Worker thread.
    sqlite3* db = nullptr;
    std::mt19937_64 rng;

    std::thread worker;

    void Post(std::function<void()> job)
    {
        std::lock_guard lock(mutex);
        // Stop() has already taken the queue away, so a job added now would never run and its
        // Started() would never be matched. The request is dropped and its callback is not called.
        if (stopping) return;
        jobs.push_back(std::move(job));
        // Counted while the lock is still held, so the worker cannot take the job and call
        // Finished() before this.
        gate.Started();
#if defined(__EMSCRIPTEN__)
        // A page has no threads to spare: each job runs as a step of the
        // main loop, in order, and answers through the queue as a worker's would.
        mainQueue.Post([this, alive = alive] {
            if (*alive) RunOne();
        });
#else
        wake.notify_one();
#endif
    }

    void RunOne()
    {
        std::function<void()> job;
        {
            std::lock_guard lock(mutex);
            if (stopping || jobs.empty()) return;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        // Runs outside the lock, so a job never blocks Post(). Finished() comes after it because
        // the job hands over its answer as its last step.
        job();
        gate.Finished();
    }

    void Run()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !jobs.empty(); });
                // Tested before the queue is looked at: stopping ends the loop even if jobs were
                // waiting, and Stop() settles the gate for those.
                if (stopping) break;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job();
            gate.Finished();
        }
        // Closed by the thread that opened and used it, after its last job. Stop() waits for this
        // in its join.
        if (db) sqlite3_close(db);
        db = nullptr;
    }

    void Stop()
    {
        if (shutDown) return;
        shutDown = true;
        delivery.Close();
        std::deque<std::function<void()>> dropped;
        {
            std::lock_guard lock(mutex);
            stopping = true;
            // Swapped out rather than cleared, so that the callbacks held by the jobs are not
            // destroyed under the mutex, where a destructor that posts again would deadlock.
            dropped.swap(jobs);
        }
        // Has to be set before the join below. The busy and progress handlers read it and break
        // off a running statement, so the worker soon comes back to its loop.
        abort = true;
        *alive = false;
        wake.notify_all();
        if (worker.joinable()) worker.join();
#if defined(__EMSCRIPTEN__)
        if (db) sqlite3_close(db);
        db = nullptr;
#endif
        // Each dropped job was counted by Post() but will not run. With one job running and three
        // waiting, the running one calls Finished() itself and this loop does so for the other
        // three, so the gate comes out even.
        for (std::size_t i = 0; i < dropped.size(); ++i) gate.Finished();
        // The dropped callbacks go here, on the main thread.
    }

    // Runs before every request through Guard() and returns at once when the database is open.
    // After a failure db is null again, so the next request tries afresh.
    void Open()
    {
        if (db) return;
        if (def.folder.empty()) throw DbError("no folder is set for the embedded store");
        MakePrivateFolder(def.folder);
        const std::filesystem::path file = def.folder / databaseFileName;
        // SQLITE_OPEN_NOMUTEX leaves out SQLite's own locking, which holds only while one thread
        // at a time uses the connection; here only jobs and the closing code do.
        const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                       nullptr);
        try {
            // SQLite usually gives back a handle even when opening fails, to read the error from,
            // and that handle must still be closed. It is null only when there was no memory for
            // it.
            if (rc != SQLITE_OK) throw DbError(db ? sqlite3_errmsg(db) : "out of memory");
            ::chmod(file.c_str(), 0600);
            sqlite3_busy_handler(
                db,
                [](void* self, int tries) -> int {
                    // Returning 0 gives up and the statement fails as busy. 200 tries of 10 ms
                    // wait about two seconds for another process's lock, and a stop is noticed
                    // within one sleep.
                    if (static_cast<Impl*>(self)->abort.load() || tries >= 200) return 0;
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    return 1;
                },
                this);
            // Called about every 1000 steps of SQLite's virtual machine; a result other than 0
            // interrupts the running statement.
            sqlite3_progress_handler(
                db, 1000, [](void* self) -> int { return static_cast<Impl*>(self)->abort.load() ? 1 : 0; }, this);
            if (!def.durable) Exec(db, "PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY");
            Statement version(db, "PRAGMA user_version");
            // A new file reads as 0, so it passes the check and gets the schema. The check comes
            // before the schema SQL, so no table is added to a file from a newer version.
            const sqlite3_int64 found = version.Step() ? version.Int(0) : 0;
            if (found > schemaVersion)
                throw DbError(fmt::format("made by a newer version of the game (schema {})", found));
            Exec(db, schemaSql);
            Exec(db, fmt::format("PRAGMA user_version = {}", schemaVersion).c_str());
        } catch (const DbError& e) {
            // The Statement above is already finalized when this runs, so the close succeeds.
            // Closing a null handle does nothing.
            sqlite3_close(db);
            db = nullptr;
            throw DbError(fmt::format("{}: {}", file.string(), e.what()));
        }
    }

    // Opens the database if needed and runs body, which returns a CloudResult<T> of its own for
    // expected outcomes such as NotFound. What is thrown becomes a Storage error naming the
    // function; an exception leaving the worker thread would end the process.
    template <typename T, typename Body>
    CloudResult<T> Guard(std::string_view function, Body body)
    {
        try {
            Open();
            return body();
        } catch (const std::exception& e) {
            return CloudError{CloudErrorKind::Storage, 0, 0, fmt::format("{}: {}", function, e.what())};
        }
    }

    int Count(const QueryRecord& query)
    {
        Statement count(db, "SELECT COUNT(*) FROM objects o WHERE " + WhereSql(query.constraints.size()));
        BindWhere(count, query);
        // COUNT(*) yields one row even when nothing matches, so the result of Step() needs no
        // test.
        count.Step();
        return static_cast<int>(count.Int(0));
    }

    // Finds the oldest match and then reads its fields with a second query. The empty optional
    // means that nothing matched; database failures are thrown instead. An object without fields
    // comes back with an empty list.
    std::optional<ObjectRecord> First(const QueryRecord& query)
    {
        Statement first(db, "SELECT o.id FROM objects o WHERE " + WhereSql(query.constraints.size()) +
                                " ORDER BY o.createdAt, o.id LIMIT 1");
        BindWhere(first, query);
        if (!first.Step()) return std::nullopt;
        ObjectRecord record{query.className, first.Text(0), {}};
        Statement fields(db, "SELECT name, value FROM fields WHERE class = ?1 AND id = ?2 ORDER BY name");
        fields.Bind(1, record.className);
        fields.Bind(2, record.id);
        while (fields.Step()) record.fields.emplace_back(fields.Text(0), fields.Text(1));
        return record;
    }

    std::string RandomId()
    {
        static constexpr std::string_view alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        // Both ends are included, so the last index is 61 for the 62 characters.
        std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
        std::string id(10, '0');
        for (char& c : id) c = alphabet[pick(rng)];
        return id;
    }

    // The object's id, or an error for an id that is not there.
    CloudResult<std::string> Save(const ObjectRecord& object, std::string_view function)
    {
        // Takes the write lock at once, so no other process can write between reading the highest
        // revision and storing the next. It stands before the try because a failed BEGIN leaves
        // nothing to roll back.
        Exec(db, "BEGIN IMMEDIATE");
        try {
            const std::string now = UtcNow();
            // One sequence for all classes: an empty table has a NULL maximum and gives 1, and a
            // highest revision of 7 gives 8.
            Statement nextRevision(db, "SELECT COALESCE(MAX(revision), 0) + 1 FROM objects");
            nextRevision.Step();
            const sqlite3_int64 revision = nextRevision.Int(0);

            std::string id = object.id;
            if (id.empty()) {
                Statement insert(db, "INSERT INTO objects (class, id, createdAt, updatedAt, revision) "
                                     "VALUES (?1, ?2, ?3, ?3, ?4)");
                for (int attempt = 0;; ++attempt) {
                    id = RandomId();
                    insert.Bind(1, object.className);
                    insert.Bind(2, id);
                    insert.Bind(3, now);
                    insert.Bind(4, revision);
                    const int rc = insert.StepCode();
                    if (rc == SQLITE_DONE) break;
                    // A taken id fails on the primary key, which undoes only that INSERT and
                    // leaves the transaction open for another id. Attempts 0 to 8 make nine tries
                    // in all; other codes fail at once.
                    if (rc != SQLITE_CONSTRAINT || attempt >= 8) throw DbError(sqlite3_errmsg(db));
                    insert.Reset();
                }
            } else {
                Statement update(db, "UPDATE objects SET updatedAt = ?1, revision = ?2 WHERE class = ?3 AND id = ?4");
                update.Bind(1, now);
                update.Bind(2, revision);
                update.Bind(3, object.className);
                update.Bind(4, id);
                update.Step();
                // No changed row means that the class has no such id. This path returns instead of
                // throwing, so it must end the transaction itself. Code 101 is what the REST side
                // also reads as NotFound.
                if (sqlite3_changes(db) == 0) {
                    Exec(db, "ROLLBACK");
                    return CloudError{CloudErrorKind::NotFound, 0, 101,
                                      fmt::format("{}: {} {}: Object not found.", function, object.className, id)};
                }
            }

            // Replaces a field of the same name and leaves the others alone: saving {b: 3} over
            // {a: 1, b: 2} stores {a: 1, b: 3}.
            Statement field(db, "INSERT OR REPLACE INTO fields (class, id, name, value) VALUES (?1, ?2, ?3, ?4)");
            for (const auto& [name, value] : object.fields) {
                field.Bind(1, object.className);
                field.Bind(2, id);
                field.Bind(3, name);
                field.Bind(4, value);
                field.Step();
                field.Reset();
            }
            Exec(db, "COMMIT");
            return id;
        } catch (...) {
            // Plain sqlite3_exec, because SQLite may have ended the transaction already; Exec()
            // would then throw and hide the first error.
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
};

LocalCloudStore::LocalCloudStore(LocalCloudStoreDef def, MainThreadQueue& queue)
    : impl(std::make_unique<Impl>(std::move(def), queue))
{
}

// Joins the worker before impl is freed, also when Shutdown() was never called.
LocalCloudStore::~LocalCloudStore() { impl->Stop(); }

void LocalCloudStore::Shutdown() { impl->Stop(); }

void LocalCloudStore::SeedIds(std::uint64_t seed)
{
    // The worker reads rng only inside jobs, and Post's lock orders this
    // write before the first of them.
    std::lock_guard lock(impl->mutex);
    impl->rng.seed(seed);
}

// The credentials are only checked, not kept: the embedded store has no further use for them.
void LocalCloudStore::Initialize(std::string appId, std::string key)
{
    cloud_checks::CheckCredentials("LocalCloudStore::Initialize()", appId, key);
    impl->initialised = true;
}

void LocalCloudStore::CountAsync(const CloudQuery& query, CountCallback done)
{
    // Static, so the job can use it without capturing it and it outlives this call.
    static constexpr std::string_view function = "LocalCloudStore::CountAsync()";
    if (!impl->initialised) return impl->delivery.Deliver<int>(std::move(done), cloud_checks::NotInitialised(function));
    // A refused query queues no job, yet its error takes the same route through delivery as a
    // normal answer.
    if (auto error = cloud_checks::CheckQuery(function, query))
        return impl->delivery.Deliver<int>(std::move(done), std::move(*error));

    impl->Post([impl = impl.get(), record = ToRecord(query), done = std::move(done)]() mutable {
        CloudResult<int> result = impl->Guard<int>(function, [&] { return CloudResult<int>(impl->Count(record)); });
        impl->delivery.Deliver<int>(std::move(done), std::move(result));
    });
}

void LocalCloudStore::FirstAsync(const CloudQuery& query, FirstCallback done)
{
    static constexpr std::string_view function = "LocalCloudStore::FirstAsync()";
    if (!impl->initialised)
        return impl->delivery.Deliver<CloudObject>(std::move(done), cloud_checks::NotInitialised(function));
    if (auto error = cloud_checks::CheckQuery(function, query))
        return impl->delivery.Deliver<CloudObject>(std::move(done), std::move(*error));

    // The CloudObject is made on the main thread, where it lives.
    auto finish = [done = std::move(done)](CloudResult<ObjectRecord> found) mutable {
        if (!found) return done(found.Error());
        const ObjectRecord& record = found.Value();
        CloudObject object = CloudObject::WithId(record.className, record.id);
        // A stored name that fails the check is skipped, and the rest of the object still arrives.
        for (const auto& [name, value] : record.fields)
            if (cloud_names::IsValidFieldName(name)) object.Set(name, value);
        done(std::move(object));
    };
    impl->Post([impl = impl.get(), record = ToRecord(query), finish = std::move(finish)]() mutable {
        CloudResult<ObjectRecord> result = impl->Guard<ObjectRecord>(function, [&]() -> CloudResult<ObjectRecord> {
            // Keeps "nothing matched" apart from a failing database, which Guard() reports as
            // Storage.
            if (auto found = impl->First(record)) return std::move(*found);
            return CloudError{CloudErrorKind::NotFound, 0, 0,
                              fmt::format("{}: no {} object matches", function, record.className)};
        });
        impl->delivery.Deliver<ObjectRecord>(std::move(finish), std::move(result));
    });
}

void LocalCloudStore::SaveAsync(CloudObject object, SaveCallback done)
{
    static constexpr std::string_view function = "LocalCloudStore::SaveAsync()";
    if (!impl->initialised) return impl->delivery.Deliver<void>(std::move(done), cloud_checks::NotInitialised(function));
    if (auto error = cloud_checks::CheckSave(function, object))
        return impl->delivery.Deliver<void>(std::move(done), std::move(*error));

    // The worker reads only this record. The CloudObject itself waits in finish until the answer
    // is delivered.
    ObjectRecord record{object.ClassName(), object.Id(), FieldList(object.Fields().begin(), object.Fields().end())};
    auto finish = [object, done = std::move(done)](CloudResult<std::string> saved) mutable {
        if (!saved) return done(saved.Error());
        // Only a new object needs the id; for an update Save() returns the one it was given.
        if (object.IsNew()) AssignId(object, saved.Value());
        done(CloudResult<void>());
    };
    impl->Post([impl = impl.get(), record = std::move(record), finish = std::move(finish)]() mutable {
        CloudResult<std::string> result =
            impl->Guard<std::string>(function, [&] { return impl->Save(record, function); });
        // Only after a successful save, and before the answer goes out, so this call has returned
        // by the time done hears of success.
        if (result) PersistSavedFiles();
        impl->delivery.Deliver<std::string>(std::move(finish), std::move(result));
    });
}

} // namespace engine
