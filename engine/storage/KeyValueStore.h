#pragma once
// The persistent key-value store the game keeps its progress in: ints,
// floats and strings under one key namespace.
//
// Writes are staged: Set* and DeleteAll change what this store reads back at
// once, but reach the disk only at Commit, all of them in one transaction.
// A save is a run of Set* calls closed by one Commit, so a process killed at
// any instant leaves either the previous complete save or the new one.
//
// Kinds: a key holds one kind at a time, the kind of its latest write.
// Reading a key as another kind gives that kind's default, exactly as for a
// key that was never written: 0, 0.0f or "". This is how the key-value
// stores of the mobile platforms behave, and what the game's loading code
// expects of a missing or foreign value.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    virtual void SetInt(std::string_view key, std::int32_t value) = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;

    virtual std::int32_t GetInt(std::string_view key) const = 0;
    virtual float GetFloat(std::string_view key) const = 0;
    virtual std::string GetString(std::string_view key) const = 0;

    // True when the key holds a value of any kind.
    virtual bool HasKey(std::string_view key) const = 0;

    // Removes every key (staged like any write).
    virtual void DeleteAll() = 0;

    // Makes every staged change durable in one transaction; nothing is
    // written when nothing is staged. Throws StorageError when the disk
    // refuses, leaving the changes staged and the previous save intact.
    virtual void Commit() = 0;

    // True while changes wait for Commit.
    virtual bool HasUncommittedChanges() const = 0;
};

} // namespace engine
