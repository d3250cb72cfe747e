#pragma once
// A key-value store that keeps its committed values in memory: the same
// staging and kind rules as the real store, for tests. Commits can be made
// to fail, and are counted, so tests can check when a save reached "disk".

#include "engine/storage/StagedKeyValueStore.h"

namespace engine {

class MemoryKeyValueStore : public StagedKeyValueStore {
public:
    // Every Commit from now on throws StorageError (and keeps its changes
    // staged) until this is set back to false.
    void SetFailCommits(bool fail) { failCommits = fail; }
    // Commits that wrote something.
    int CommitCount() const { return commitCount; }

protected:
    std::optional<Value> LoadCommitted(std::string_view key) const override;
    void WriteCommitted(bool clearAll, std::span<const Change> changes) override;

private:
    std::map<std::string, Value, std::less<>> committed;
    bool failCommits = false;
    int commitCount = 0;
};

} // namespace engine
