#pragma once
// The desktop's key-value store: one SQLite database, "save.db", in the save
// folder. Staged writes reach the disk at Commit in one transaction that is
// durable when Commit returns; the write-ahead log is emptied after each
// commit, so the files stay the size of the save.
//
// A save folder that cannot be made or opened, or a save.db that is not a
// SQLite database, is damaged or belongs to something else, is never
// written, moved or deleted: the constructor throws StorageError naming the
// path and the cause and leaves the file exactly as it found it, so nothing
// the player had is lost and the file can be looked at or restored by hand.
//
// One store per file at a time in this process; the connection stays open
// for the store's life.

#include "engine/storage/StagedKeyValueStore.h"

#include <filesystem>
#include <memory>

namespace engine {

class SqliteKeyValueStore : public StagedKeyValueStore {
public:
    static constexpr const char* fileName = "save.db";

    // Opens <folder>/save.db, making the folder (0700) and the file (0600)
    // when they are missing, and taking group and other access away from
    // the folder and its files when they are there. Throws StorageError.
    explicit SqliteKeyValueStore(const std::filesystem::path& folder);
    ~SqliteKeyValueStore() override;
    SqliteKeyValueStore(const SqliteKeyValueStore&) = delete;
    SqliteKeyValueStore& operator=(const SqliteKeyValueStore&) = delete;

    const std::filesystem::path& FilePath() const { return path; }

protected:
    std::optional<Value> LoadCommitted(std::string_view key) const override;
    void WriteCommitted(bool clearAll, std::span<const Change> changes) override;

private:
    bool OpenAndCheck();
    void TruncateLog();
    struct Connection;
    std::filesystem::path path;
    std::unique_ptr<Connection> db;
};

} // namespace engine
