/*
 * Keeps writes in memory and hands them to the backing store in one batch. A setter changes the
 * key's entry and marks it dirty; a getter looks at the entries first and then, unless a clear is
 * pending, asks LoadCommitted. Commit passes the dirty entries and the clear flag to
 * WriteCommitted and resets the marks only after that call has returned.
 */
#include "engine/storage/StagedKeyValueStore.h"

namespace engine {

namespace {

// A null pointer or a value of another kind gives zero or an empty string, with no conversion: a
// key holding the float 1.5 reads as 0 through GetInt, although HasKey still reports it.
template <typename T>
T Read(const std::variant<std::int32_t, float, std::string>* value)
{
    if (value == nullptr) return T{};
    if (const T* typed = std::get_if<T>(value)) return *typed;
    return T{};
}

} // namespace

const StagedKeyValueStore::Value* StagedKeyValueStore::Staged(std::string_view key) const
{
    auto it = entries.find(key);
    return it == entries.end() ? nullptr : &it->second.value;
}

StagedKeyValueStore::Entry& StagedKeyValueStore::EntryFor(std::string_view key)
{
    auto it = entries.find(key);
    if (it == entries.end()) it = entries.emplace(std::string(key), Entry{}).first;
    return it->second;
}

void StagedKeyValueStore::MarkDirty(Entry& entry)
{
    // Counts entries, not writes: setting one key three times before a Commit leaves dirtyCount at
    // 1.
    if (!entry.dirty) {
        entry.dirty = true;
        ++dirtyCount;
    }
}

void StagedKeyValueStore::SetInt(std::string_view key, std::int32_t value)
{
    Entry& entry = EntryFor(key);
    entry.value = value;
    MarkDirty(entry);
}

void StagedKeyValueStore::SetFloat(std::string_view key, float value)
{
    Entry& entry = EntryFor(key);
    entry.value = value;
    MarkDirty(entry);
}

void StagedKeyValueStore::SetString(std::string_view key, std::string_view value)
{
    Entry& entry = EntryFor(key);
    if (auto* text = std::get_if<std::string>(&entry.value))
        text->assign(value); // keeps the buffer of the previous save
    else
        entry.value.emplace<std::string>(value);
    MarkDirty(entry);
}

std::int32_t StagedKeyValueStore::GetInt(std::string_view key) const
{
    // A staged value of another kind ends the search here too, so it hides whatever is committed
    // under the key.
    if (const Value* value = Staged(key)) return Read<std::int32_t>(value);
    if (clearPending) return 0;
    std::optional<Value> stored = LoadCommitted(key);
    return Read<std::int32_t>(stored ? &*stored : nullptr);
}

float StagedKeyValueStore::GetFloat(std::string_view key) const
{
    if (const Value* value = Staged(key)) return Read<float>(value);
    if (clearPending) return 0.0f;
    std::optional<Value> stored = LoadCommitted(key);
    return Read<float>(stored ? &*stored : nullptr);
}

std::string StagedKeyValueStore::GetString(std::string_view key) const
{
    if (const Value* value = Staged(key)) return Read<std::string>(value);
    if (clearPending) return {};
    std::optional<Value> stored = LoadCommitted(key);
    return Read<std::string>(stored ? &*stored : nullptr);
}

bool StagedKeyValueStore::HasKey(std::string_view key) const
{
    if (Staged(key) != nullptr) return true;
    if (clearPending) return false;
    return LoadCommitted(key).has_value();
}

void StagedKeyValueStore::DeleteAll()
{
    entries.clear();
    dirtyCount = 0;
    clearPending = true;
}

void StagedKeyValueStore::Commit()
{
    if (!HasUncommittedChanges()) return;

    batch.clear(); // keeps its capacity: a save of the same keys allocates nothing here
    // The batch borrows keys and values from the map's nodes, so entries must not change until
    // WriteCommitted returns.
    for (const auto& [key, entry] : entries)
        if (entry.dirty) batch.push_back(Change{key, &entry.value});

    // Throws on failure before anything below runs: the changes stay staged
    // so a later Commit can still make them durable.
    WriteCommitted(clearPending, batch);

    for (auto& [key, entry] : entries) entry.dirty = false;
    dirtyCount = 0;
    clearPending = false;
}

} // namespace engine
