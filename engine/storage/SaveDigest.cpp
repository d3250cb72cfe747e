/*
 * Reads a save database into rows, hashes rows, and writes rows back as a save. Reading goes
 * straight to SQLite with a read-only handle, so asking about a folder without a save does not
 * create one, while writing goes through SqliteKeyValueStore and its single Commit. The digest
 * depends on the order of the rows, which ReadSavedRows fixes by sorting on the key.
 */
#include "engine/storage/SaveDigest.h"

#include "engine/storage/SqliteKeyValueStore.h"
#include "engine/storage/StorageError.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <array>
#include <memory>
#include <string_view>

namespace engine {
namespace {

// A small SHA-256 would mean linking the platform module here; FNV-1a on
// four lanes keeps storage standalone and is ample to tell two saves apart
// (this is a check against mistakes, not against forgery).
class Fnv256 {
public:
    void Update(std::string_view bytes)
    {
        // The lanes differ in their start value and in what they mix in: for 'a' (0x61) they take
        // 0x61, 0x62, 0x63 and 0x64. The product wraps at 64 bits.
        for (unsigned char c : bytes)
            for (std::size_t lane = 0; lane < lanes.size(); ++lane) lanes[lane] = (lanes[lane] ^ (c + lane)) * 0x100000001b3ULL;
    }
    std::string Hex() const
    {
        std::string out;
        for (std::uint64_t lane : lanes) out += fmt::format("{:016x}", lane);
        return out;
    }

private:
    std::array<std::uint64_t, 4> lanes{0xcbf29ce484222325ULL, 0x84222325cbf29ce4ULL, 0x9ce484222325cbf2ULL, 0x2325cbf29ce48422ULL};
};

} // namespace

std::vector<SavedRow> ReadSavedRows(const std::filesystem::path& folder)
{
    const std::filesystem::path file = folder / SqliteKeyValueStore::fileName;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return {};
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // Owned before rc is checked, because a failed open can still return a handle that must be
    // closed and that holds the error message.
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
    auto fail = [&](const char* what) {
        return StorageError(fmt::format("ReadSavedRows(): cannot {} '{}': {}", what, file.string(), db ? sqlite3_errmsg(db.get()) : "out of memory"));
    };
    if (rc != SQLITE_OK) throw fail("open");
    sqlite3_stmt* rawStatement = nullptr;
    if (sqlite3_prepare_v2(db.get(), "SELECT key, kind, int, real, text FROM kv ORDER BY key", -1, &rawStatement, nullptr) != SQLITE_OK)
        throw fail("read");
    // Declared after db so that it is finalized first; sqlite3_close refuses while a statement is
    // open.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(rawStatement, sqlite3_finalize);
    std::vector<SavedRow> rows;
    // The text is fetched before its byte count, which then refers to the UTF-8 form. A NULL
    // column gives an empty string.
    auto text = [&](int column) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), column));
        return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), column))) : std::string();
    };
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
        SavedRow row;
        row.key = text(0);
        row.kind = text(1);
        row.integer = sqlite3_column_int64(statement.get(), 2);
        row.real = sqlite3_column_double(statement.get(), 3);
        row.text = text(4);
        rows.push_back(std::move(row));
    }
    // The loop also ends on an error; without this check a partial list would pass for the whole
    // save.
    if (step != SQLITE_DONE) throw fail("read");
    return rows;
}

std::string SaveDigest(const std::vector<SavedRow>& rows)
{
    if (rows.empty()) return "none";
    Fnv256 hash;
    for (const SavedRow& row : rows) {
        // Only the value of the row's kind counts, lengths first, so no two
        // rows run together into the same bytes.
        std::string value = row.kind == "int" ? std::to_string(row.integer) : row.kind == "float" ? fmt::format("{:a}", row.real) : row.text;
        // Key "coins" with int 250 is hashed as "5:coinsint:3:" and then "250". Floats are written
        // in hexadecimal, which loses no digits.
        hash.Update(fmt::format("{}:{}{}:{}:", row.key.size(), row.key, row.kind, value.size()));
        hash.Update(value);
    }
    return hash.Hex();
}

void WriteSavedRows(const std::filesystem::path& folder, const std::vector<SavedRow>& rows)
{
    SqliteKeyValueStore store(folder);
    // Only staged, so an unknown kind below throws before Commit and leaves the rows on disk as
    // they were.
    store.DeleteAll();
    for (const SavedRow& row : rows) {
        if (row.kind == "int") store.SetInt(row.key, static_cast<std::int32_t>(row.integer));
        else if (row.kind == "float") store.SetFloat(row.key, static_cast<float>(row.real));
        else if (row.kind == "string") store.SetString(row.key, row.text);
        else throw StorageError(fmt::format("WriteSavedRows(): key \"{}\" has an unknown kind \"{}\"", row.key, row.kind));
    }
    store.Commit();
}

} // namespace engine
