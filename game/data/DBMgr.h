#pragma once
// The game's only way to persistent storage: the key-value store the player
// data keeps one value per key in, and a cloud mirror of those values as one
// JSON snapshot, filed under the device's advertising identifier so that a
// reinstall on the same device gets the progress back.
//
// Launch: InitDB decides whether the local values or the cloud copy win,
// brings the store up to date and starts the cloud write; the player data
// loads only after it. The cloud is written once per launch, from the
// snapshot taken at that launch's start; saves during play touch only the
// key-value store.
//
// Everything here runs on the main thread: cloud answers arrive through the
// World's main-thread queue, and none of them touches this object once it
// has gone with its World.

#include "engine/cloud/CloudObject.h"
#include "engine/core/Json.h"
#include "engine/core/Task.h"
#include "game/data/SavedKeys.h"
#include "game/data/SingleTon.h"
#include "game/data/YunRules.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine {
class CloudStore;
class KeyValueStore;
} // namespace engine

namespace game {

class DBMgr : public SingleTon<DBMgr> {
public:
    // The saved keys, in snapshot order (SavedKeys.h has their ranges).
    // "SaveCount" counts the saves behind the progress, so a start can tell
    // the newer of the local values and the cloud copy (YunRules.h);
    // snapshots and saves from before it have none.
    using Kind = SavedKind;
    using StoredKey = SavedKey;
    static constexpr const auto& storedKeys = kSavedKeys;
    // Class and fields of the cloud objects.
    static constexpr const char* cloudClass = "MyData";

    explicit DBMgr(engine::World& world);
    // Without a World: the snapshot rules alone, no store and no cloud.
    DBMgr();
    ~DBMgr();
    DBMgr(const DBMgr&) = delete;
    DBMgr& operator=(const DBMgr&) = delete;

    // This launch's snapshot: set by InitDB, then only its "YunId" changes.
    engine::JsonDocument data;
    // InitDB finished without error; until then the player data saves nothing.
    bool isInit = false;
    // The start-up lookup found a cloud object for this device: yunData.
    bool isHaveLeanData = false;
    engine::CloudObject yunData;

    // Straight to the store. Without a store (it could not be opened) they
    // throw std::logic_error; nothing calls them before InitDB succeeded.
    void SetInt(std::string_view k, std::int32_t v);
    void SetFloat(std::string_view k, float v);
    void SetString(std::string_view k, std::string_view v);
    std::int32_t GetInt(std::string_view k);
    float GetFloat(std::string_view k);
    std::string GetString(std::string_view k);

    // Counts the save ("SaveCount") and makes it durable in one transaction.
    // A disk that refuses is logged and the changes stay staged for the next
    // save to retry. Nothing is written before DataLoaded.
    void SaveData();
    // The player data has loaded: the store may be written from now on, and
    // what the start-up staged is made durable.
    void DataLoaded();
    // Removes every key, durably.
    void DeleteAll();

    // Start-up: completes with 1, or fails (no save store, a cloud client
    // that refuses its settings, a store that cannot be read) with isInit
    // left false. Cloud trouble does not fail it: the local values are used.
    // The rules of what is restored and written are in YunRules.h.
    engine::Task<int> InitDB();
    // The snapshot this launch starts from; null when there is none at all
    // (a fresh install without a cloud copy).
    engine::Task<std::shared_ptr<engine::JsonDocument>> GetData();
    // Write data to the cloud object this device owns (or a new one) and
    // record the object's id under "YunId". Started, never awaited.
    void WriteYun();
    // The same into a new object whatever force says: after the object
    // could not be written.
    void WriteYun(bool force);
    // The stored keys from the store into the members of jd, in table order.
    void PrefsToJson(engine::JsonDocument& jd);
    // The members of jd into the store. Every member is checked before
    // anything is written: a missing member ("SaveCount" may be missing: the
    // local value stays) or one of another kind throws and leaves the store
    // untouched. A value outside its key's range (a car level outside
    // 1..30, a slot text that is not twelve valid entries, negative money,
    // boost time beyond a day, ...) keeps the local value, is logged with the
    // key and the value, and is replaced in jd by that local value, so jd
    // always says what the store now holds.
    void JsonToPrefs(engine::JsonDocument& jd);

private:
    engine::KeyValueStore& Store();
    engine::CloudStore& Cloud();
    void FallBackToLocal(engine::Task<std::shared_ptr<engine::JsonDocument>> task);
    void Found(engine::CloudObject object, engine::Task<std::shared_ptr<engine::JsonDocument>> task);
    void Refuse(const std::string& why, engine::Task<std::shared_ptr<engine::JsonDocument>> task);
    void KeepLocal(engine::Task<std::shared_ptr<engine::JsonDocument>> task);
    void SaveObject(engine::CloudObject target, bool recordId, bool rebuild);
    // mayRebuild: the failure leaves no object of this write on the server.
    void WriteFailed(bool rebuild, bool mayRebuild, std::string_view why);
    // Commits and reports whether it reached the disk. What the start-up
    // itself writes (a restored cloud copy, the cloud object's id) waits
    // for DataLoaded instead, so that a start-up that fails leaves the save
    // exactly as it was.
    bool Commit(bool startUp = true);

    // The World whose services it uses; throws for a DBMgr of its own.
    engine::World& Owner() const;
    engine::World* owner = nullptr;
    bool writable = false;
    engine::KeyValueStore* store = nullptr;
    engine::CloudStore* cloud = nullptr;
    // What the start-up read learnt of the device's object.
    yun::Read yunRead = yun::Read::Failed;
    // Cloud answers hold a weak reference: once this is gone, they do nothing.
    std::shared_ptr<int> life = std::make_shared<int>(0);
};

} // namespace game
