/*
 * Keeps committed values in a map and applies each batch of staged changes to it in one call.
 */
#include "engine/storage/MemoryKeyValueStore.h"

#include "engine/storage/StorageError.h"

namespace engine {

std::optional<MemoryKeyValueStore::Value> MemoryKeyValueStore::LoadCommitted(std::string_view key) const
{
    auto it = committed.find(key);
    if (it == committed.end()) return std::nullopt;
    return it->second;
}

void MemoryKeyValueStore::WriteCommitted(bool clearAll, std::span<const Change> changes)
{
    // Refused before anything is touched, so the map and the count stay as they were.
    if (failCommits) throw StorageError("MemoryKeyValueStore::Commit(): commit refused (test setting)");
    // Cleared first, so the batch's own changes survive.
    if (clearAll) committed.clear();
    for (const Change& change : changes) {
        auto it = committed.find(change.key);
        if (it == committed.end())
            committed.emplace(std::string(change.key), *change.value);
        else
            it->second = *change.value;
    }
    ++commitCount;
}

} // namespace engine
