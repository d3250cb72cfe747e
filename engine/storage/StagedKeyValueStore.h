#pragma once
// The staging half shared by every key-value store: the kind rules, reads
// that see staged values first, and Commit handing the backing store every
// staged change at once. A backing store only loads committed values and
// writes a batch of changes all or nothing.

#include "engine/storage/KeyValueStore.h"

#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace engine {

class StagedKeyValueStore : public KeyValueStore {
public:
    void SetInt(std::string_view key, std::int32_t value) override;
    void SetFloat(std::string_view key, float value) override;
    void SetString(std::string_view key, std::string_view value) override;

    std::int32_t GetInt(std::string_view key) const override;
    float GetFloat(std::string_view key) const override;
    std::string GetString(std::string_view key) const override;
    bool HasKey(std::string_view key) const override;

    void DeleteAll() override;
    void Commit() override;
    bool HasUncommittedChanges() const override { return clearPending || dirtyCount > 0; }

protected:
    // The variant's index is the kind: 0 int, 1 float, 2 string.
    using Value = std::variant<std::int32_t, float, std::string>;
    struct Change {
        std::string_view key;
        const Value* value;
    };

    // The committed value of a key, or nothing when the key is not stored.
    virtual std::optional<Value> LoadCommitted(std::string_view key) const = 0;
    // Removes every stored key first when clearAll is set, then stores every
    // change, as one all-or-nothing step. Throws StorageError on failure,
    // leaving the committed state as it was.
    virtual void WriteCommitted(bool clearAll, std::span<const Change> changes) = 0;

private:
    struct Entry {
        Value value;
        bool dirty = false;
    };

    // What a read sees: the key's value, or nothing for a missing key.
    // Values only come back from the backing store when no staged DeleteAll
    // hides them.
    const Value* Staged(std::string_view key) const;
    Entry& EntryFor(std::string_view key);
    void MarkDirty(Entry& entry);

    // Every key written through this store since the last DeleteAll: dirty
    // ones wait for Commit, clean ones mirror what was committed. Keeping
    // the clean ones lets the next save reuse their nodes and buffers.
    std::map<std::string, Entry, std::less<>> entries;
    std::vector<Change> batch;
    std::size_t dirtyCount = 0;
    bool clearPending = false;
};

} // namespace engine
