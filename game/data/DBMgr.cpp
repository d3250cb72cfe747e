/*
 * Moves the player's progress between the local key-value store and one cloud object per device.
 * InitDB() starts both sides and calls GetData(), which picks the local values or the object found
 * by the advertising identifier; the chosen snapshot becomes data, and WriteYun() then sends it
 * up. yunRead carries the outcome of the read to the write and decides whether a write may happen,
 * so it must be set before the read's task completes. Setters go to the store, and Commit() writes
 * them out. Each asynchronous answer checks a weak reference to life before it touches the
 * manager.
 */
#include "game/data/DBMgr.h"

#include "game/data/AdIdProvider.h"
#include "game/data/StorageOpenFailure.h"

#include "engine/cloud/CloudSettings.h"
#include "engine/cloud/CloudStore.h"
#include "engine/core/Log.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/storage/StorageError.h"
#include "engine/world/World.h"

#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

namespace game {
namespace {

using engine::CloudObject;
using engine::CloudResult;
using engine::JsonDocument;
using engine::JsonNode;
using Snapshot = std::shared_ptr<JsonDocument>;

constexpr const char* kSnapshotName = "DBMgr: snapshot";

Snapshot NewSnapshot() { return std::make_shared<JsonDocument>(kSnapshotName); }

// A cloud request that answered with an error; the cloud store has logged
// its message already.
class CloudFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Sorts by type: a CloudFailure is skipped so that one failed request does not fill two log lines,
// while other exceptions, such as a missing identifier, are logged here.
void LogCause(std::string_view function, const std::exception& e)
{
    if (!dynamic_cast<const CloudFailure*>(&e)) engine::log::Warn("{}: {}", function, e.what());
}

// Why the game could not live with a restored value; empty when it can.
std::string Unusable(const SavedKey& key, const JsonNode& value)
{
    switch (key.kind) {
    case SavedKind::Int:
        // The range is tested before AsInt() reads the number: 3000000000 is above 2147483647, so
        // it is turned down here and never converted.
        if (!value.IsInt32()) return "is outside the 32-bit range";
        return SavedValueFault(key, static_cast<double>(value.AsInt()));
    case SavedKind::Float: return SavedValueFault(key, value.AsDouble());
    case SavedKind::String: return SavedValueFault(key, value.AsString());
    }
    return {};
}

// The member's value as the snapshot holds it, for log lines.
std::string Shown(const JsonNode& value)
{
    std::string text = value.Write();
    constexpr std::size_t kLongest = 80;
    // A value of 200 characters is logged as its first 80 and three dots, 83 in all, so a long
    // string cannot flood the log.
    if (text.size() > kLongest) text = text.substr(0, kLongest) + "...";
    return text;
}

// Copies one key from the store into the snapshot in the key's own type. PrefsToJson() uses it for
// the whole table, JsonToPrefs() for the keys whose local value stays.
void SetMember(JsonDocument& jd, const SavedKey& key, DBMgr& db)
{
    switch (key.kind) {
    case SavedKind::Int: jd.Set(key.name, db.GetInt(key.name)); break;
    case SavedKind::Float: jd.Set(key.name, static_cast<double>(db.GetFloat(key.name))); break;
    case SavedKind::String: jd.Set(key.name, std::string_view(db.GetString(key.name))); break;
    }
}

// Throws when no provider is registered or when the provider cannot give an identifier. The
// callers run it inside a try, so it ends as a failed read or a failed write, not as a crash of
// the start-up.
std::string AdId()
{
    if (!AdIdProvider::ins) throw std::logic_error("DBMgr: the start scene has no GoogleMobileAdsMgr");
    return AdIdProvider::ins->GetAdId();
}

} // namespace

DBMgr::DBMgr(engine::World& world) : data(kSnapshotName), owner(&world) {}

DBMgr::DBMgr() : data(kSnapshotName) {}

engine::World& DBMgr::Owner() const
{
    if (!owner) throw std::logic_error("DBMgr: made outside a World, it has no save store and no cloud");
    return *owner;
}

DBMgr::~DBMgr() = default;

// --- the store ---------------------------------------------------------------

engine::KeyValueStore& DBMgr::Store()
{
    if (!store) {
        const engine::World& w = Owner();
        // The pointer is kept once found. A failed lookup leaves it null, so the next call looks
        // again, and the error tells a store that would not open from a World that has none.
        store = w.FindService<engine::KeyValueStore>();
        if (!store) {
            if (const auto* failure = w.FindService<StorageOpenFailure>())
                throw std::runtime_error("DBMgr: the save store could not be opened: " + failure->message);
            throw std::logic_error("DBMgr: the World has no save store");
        }
    }
    return *store;
}

engine::CloudStore& DBMgr::Cloud()
{
    if (!cloud) cloud = &Owner().GetService<engine::CloudStore>();
    return *cloud;
}

void DBMgr::SetInt(std::string_view k, std::int32_t v) { Store().SetInt(k, v); }
void DBMgr::SetFloat(std::string_view k, float v) { Store().SetFloat(k, v); }
void DBMgr::SetString(std::string_view k, std::string_view v) { Store().SetString(k, v); }
std::int32_t DBMgr::GetInt(std::string_view k) { return Store().GetInt(k); }
float DBMgr::GetFloat(std::string_view k) { return Store().GetFloat(k); }
std::string DBMgr::GetString(std::string_view k) { return Store().GetString(k); }

// With startUp set, the commit is held back until DataLoaded() has made the store writable. False
// means that nothing was written, either because of that hold or because of a StorageError; other
// exceptions, such as Store() finding no store, reach the caller.
bool DBMgr::Commit(bool startUp)
{
    if (startUp && !writable) return false;
    try {
        Store().Commit();
        return true;
    } catch (const engine::StorageError& e) {
        // Staged changes stay staged: the next save writes them too.
        engine::log::Error("本地存储保存失败: {}", e.what());
        return false;
    }
}

void DBMgr::SaveData()
{
    // One more save behind this progress: how a later start tells the newer
    // of the local values and a cloud copy.
    const std::int32_t saves = GetInt(yun::saveCountKey);
    // The count stops at 2147483647 instead of overflowing: 41 becomes 42, but the largest value
    // stays, because a wrapped negative count would make the newest save look the oldest.
    if (saves < std::numeric_limits<std::int32_t>::max()) SetInt(yun::saveCountKey, saves + 1);
    Commit(false);
}

void DBMgr::DataLoaded()
{
    writable = true;
    // Passing false skips the start-up hold, and this call also writes whatever earlier held
    // commits left staged.
    Commit(false);
}

void DBMgr::DeleteAll()
{
    Store().DeleteAll();
    // The wipe is committed at once, even when DataLoaded() has not run yet.
    Commit(false);
}

// --- start-up ----------------------------------------------------------------

engine::Task<int> DBMgr::InitDB()
{
    // Whatever is thrown before the read starts becomes a failed task, so the caller has a single
    // place to handle errors.
    try {
        auto& world = Owner();
        if (!world.FindService<engine::KeyValueStore>()) {
            if (const auto* failure = world.FindService<StorageOpenFailure>())
                throw std::runtime_error("DBMgr::InitDB(): the save store could not be opened: " + failure->message);
        }
        // Called for its effect: it caches the store, or throws now, before any cloud work begins.
        Store();
        // A World built without settings talks to the embedded store, which
        // checks the values but has no use for them.
        const engine::CloudSettings defaults;
        const auto* settings = world.FindService<engine::CloudSettings>();
        // The cloud must be initialized before GetData(), which may send a query straight away.
        Cloud().Initialize(settings ? settings->appId : defaults.appId, settings ? settings->key : defaults.key);
    } catch (...) {
        return engine::Task<int>::FromError(std::current_exception());
    }

    engine::Task<int> done;
    // The lambda's copy of done stands for the same task as the one returned below. If the manager
    // is gone by the time the answer comes, that task is left uncompleted.
    GetData().Then([this, weak = std::weak_ptr<int>(life), done](const engine::Task<Snapshot>& got) mutable {
        if (weak.expired()) return;
        if (got.HasError()) {
            done.Fail(got.Error());
            return;
        }
        const Snapshot& snapshot = got.Get();
        // A null snapshot means a new player with nothing stored on either side, and data becomes
        // an empty document. It has to be filled before WriteYun(), which reads both the id and
        // the content from it.
        data = snapshot ? std::move(*snapshot) : JsonDocument(kSnapshotName);
        WriteYun();
        isInit = true;
        // Completion does not wait for the cloud write, so a slow or failing upload does not hold
        // up the start.
        done.Complete(1);
    });
    return done;
}

engine::Task<Snapshot> DBMgr::GetData()
{
    try {
        // A stored id settles the matter without a query. For a device without one, the cloud is
        // asked by advertising identifier.
        if (!GetString("YunId").empty()) {
            // This device has written its object before: the local values win.
            yunRead = yun::Read::OwnObject;
            Snapshot local = NewSnapshot();
            PrefsToJson(*local);
            return engine::Task<Snapshot>::FromValue(std::move(local));
        }
    } catch (...) {
        return engine::Task<Snapshot>::FromError(std::current_exception());
    }

    // Until an answer says otherwise, nothing is known of the device's
    // object, and this run must neither double nor overwrite it.
    yunRead = yun::Read::Failed;
    engine::Task<Snapshot> task;
    const std::weak_ptr<int> weak = life;
    try {
        auto query = Cloud().Query(cloudClass);
        query.WhereEqualTo("adid", AdId());
        // Counting first separates "there is no object" from "the question failed": zero allows a
        // new object, an error must not. The query is captured by value because FirstAsync() needs
        // it after this function has returned.
        query.CountAsync([this, weak, task, query](CloudResult<int> count) mutable {
            if (weak.expired()) return;
            Snapshot local;
            try {
                if (!count) throw CloudFailure(count.Error().message);
                if (count.Value() > 0) {
                    isHaveLeanData = true;
                    query.FirstAsync([this, weak, task](CloudResult<CloudObject> found) mutable {
                        if (weak.expired()) return;
                        // yunRead is still Failed here, so the game runs on the local values and
                        // WriteYun() sends nothing.
                        if (!found) {
                            FallBackToLocal(task);
                            return;
                        }
                        Found(found.Value(), task);
                    });
                    return;
                }
                isHaveLeanData = false;
                yunRead = yun::Read::NoObject;
                // Nothing in the cloud and nothing here either: no snapshot at all.
                if (!GetString("UserId").empty()) {
                    local = NewSnapshot();
                    PrefsToJson(*local);
                }
            } catch (const std::exception& e) {
                LogCause("DBMgr::GetData()", e);
                FallBackToLocal(task);
                return;
            }
            task.Complete(std::move(local));
        });
    } catch (const std::exception& e) {
        // Reached when the request could not even be made, for example when AdId() threw; the
        // local values still let the game start.
        LogCause("DBMgr::GetData()", e);
        FallBackToLocal(task);
    }
    return task;
}

// The device's object has been read: restore it, keep the newer local
// values, or refuse it.
void DBMgr::Found(CloudObject object, engine::Task<Snapshot> task)
{
    // Kept before any check, since the log lines name its id and WriteYun() may later aim at this
    // object.
    yunData = std::move(object);
    Snapshot restored;
    try {
        const auto text = yunData.Get("data");
        if (!text) return Refuse("it has no \"data\" field", task);
        // The inner try separates the two kinds of trouble: text that does not parse is a refused
        // object, while an exception from the store further down counts as a failed read.
        try {
            restored = std::make_shared<JsonDocument>(JsonDocument::Parse(*text, kSnapshotName));
        } catch (const engine::JsonError& e) {
            return Refuse(e.what(), task);
        }
        if (!restored->Root().IsObject()) return Refuse("its snapshot is not a JSON object", task);
        if (yun::HoldsNoProgress(*restored)) {
            // A new player's first write: nothing to restore, nothing lost
            // by writing this device's snapshot into it.
            yunRead = yun::Read::Found;
            engine::log::Info("DBMgr::GetData(): the cloud object {} holds no progress yet; the local values go to it",
                              yunData.Id());
            FallBackToLocal(task);
            return;
        }
        // The id goes into the snapshot so that WriteYun() can find it in data and write back to
        // this object instead of making a second one.
        restored->Set("YunId", yunData.Id());
        if (const std::string why = yun::Refusal(*restored); !why.empty()) return Refuse(why, task);

        const std::string localGame = GetString("UserId");
        const bool sameGame = localGame == (*restored)["UserId"].AsString();
        const std::int64_t localSaves = GetInt(yun::saveCountKey);
        const std::optional<std::int64_t> cloudSaves = yun::SaveCountOf(*restored);
        const std::string cloudSavesText = cloudSaves ? std::to_string(*cloudSaves) : std::string("uncounted");
        if (!yun::CloudCopyWins(!localGame.empty(), sameGame, localSaves, cloudSaves)) {
            // Found permits the write. The local YunId is empty on this path, so WriteYun() takes
            // its target from yunData and SaveObject() then records the id.
            yunRead = yun::Read::Found;
            engine::log::Info("DBMgr::GetData(): the local save ({} saves) is not older than the cloud object {} ({} "
                              "saves); the local values stay and go to that object",
                              localSaves, yunData.Id(), cloudSavesText);
            return KeepLocal(task);
        }
        if (!localGame.empty())
            engine::log::Info("DBMgr::GetData(): the cloud object {} ({} saves{}) replaces the local save ({} saves)",
                              yunData.Id(), cloudSavesText, sameGame ? "" : ", another game", localSaves);
        // This also completes restored: members it lacks or holds in an unusable form get the
        // local values, so the snapshot handed on agrees with the store.
        JsonToPrefs(*restored);
        yunRead = yun::Read::Found;
    } catch (const std::exception& e) {
        // The newer copy did not reach the store: it must not be written over.
        yunRead = yun::Read::Failed;
        LogCause("DBMgr::GetData()", e);
        FallBackToLocal(task);
        return;
    }
    task.Complete(std::move(restored));
}

void DBMgr::Refuse(const std::string& why, engine::Task<Snapshot> task)
{
    // Set before the fallback completes the task, because WriteYun() follows from that completion
    // and must already see the refusal.
    yunRead = yun::Read::Refused;
    engine::log::Error("DBMgr::GetData(): the cloud object {} is refused: {}; the local values are used and nothing is "
                       "written to that object",
                       yunData.Id(), why);
    FallBackToLocal(task);
}

// Leaves yunRead alone, so a caller sets it beforehand. The task fails only if the local values
// cannot be read, and then InitDB() fails too and isInit is not set.
void DBMgr::KeepLocal(engine::Task<Snapshot> task)
{
    Snapshot local = NewSnapshot();
    try {
        PrefsToJson(*local);
    } catch (...) {
        task.Fail(std::current_exception());
        return;
    }
    task.Complete(std::move(local));
}

void DBMgr::FallBackToLocal(engine::Task<Snapshot> task)
{
    engine::log::Error("云数据读取异常！！！！");
    KeepLocal(std::move(task));
}

// --- the cloud write -----------------------------------------------------------

void DBMgr::WriteYun()
{
    if (!yun::MayWrite(yunRead)) {
        if (yunRead == yun::Read::Refused)
            engine::log::Warn("DBMgr::WriteYun(): the device's cloud object was refused; nothing is written to the "
                              "cloud this run");
        else
            engine::log::Warn("DBMgr::WriteYun(): the start-up read of the cloud failed; nothing is written to the "
                              "cloud this run, so that the device's object is neither doubled nor overwritten");
        return;
    }
    try {
        const std::string yunId = data.Has("YunId") ? data["YunId"].AsString() : std::string();
        CloudObject target;
        // The target is chosen in three steps: the id in the snapshot, else the object found by
        // the query, else a new one. On a fresh device the count is 0 and the id empty, so a new
        // object is made and its id recorded.
        if (!yunId.empty()) target = CloudObject::WithId(cloudClass, yunId);
        else if (isHaveLeanData && yunData.IsValid()) target = CloudObject::WithId(cloudClass, yunData.Id());
        else target = CloudObject::New(cloudClass);
        // The identifier is written with the data because the query in GetData() finds the object
        // by this field.
        target.Set("adid", AdId());
        target.Set("data", data.Write());
        SaveObject(std::move(target), yunId.empty(), false);
    } catch (const std::exception& e) {
        // Nothing was sent: a new object cannot double one.
        LogCause("DBMgr::WriteYun()", e);
        WriteFailed(false, true, e.what());
    }
}

// The rebuild: it ignores any known id and makes a new object. The argument is not read and only
// selects this overload. Passing rebuild as true makes a further failure end in a log line, so a
// rebuild cannot start another.
void DBMgr::WriteYun(bool /*force*/)
{
    try {
        CloudObject target = CloudObject::New(cloudClass);
        target.Set("adid", AdId());
        target.Set("data", data.Write());
        SaveObject(std::move(target), true, true);
    } catch (const std::exception& e) {
        LogCause("DBMgr::WriteYun(bool)", e);
        WriteFailed(true, false, e.what());
    }
}

void DBMgr::SaveObject(CloudObject target, bool recordId, bool rebuild)
{
    const std::weak_ptr<int> weak = life;
    // Read before the save, since a new object gets its id from it; the error handling needs to
    // know whether this request was a creation.
    const bool create = target.IsNew();
    Cloud().SaveAsync(target, [this, weak, target, recordId, rebuild, create](CloudResult<void> saved) mutable {
        if (weak.expired()) return;
        if (!saved)
            return WriteFailed(rebuild, yun::MayRebuild(saved.Error(), create),
                               engine::CloudErrorKindName(saved.Error().kind));
        // The object's id was already in the snapshot, so one write was enough.
        if (!recordId) return;
        try {
            // The id exists only now: keep it, then write the snapshot again
            // so that the object holds it too.
            data.Set("YunId", target.Id());
            SetString("YunId", target.Id());
            Commit();
            target.Set("data", data.Write());
            // The second save updates an object known to exist, hence false for creation when its
            // failure is judged.
            Cloud().SaveAsync(target, [this, weak, rebuild](CloudResult<void> again) {
                if (weak.expired()) return;
                if (!again)
                    WriteFailed(rebuild, yun::MayRebuild(again.Error(), false),
                                engine::CloudErrorKindName(again.Error().kind));
            });
        } catch (const std::exception& e) {
            // The object exists: another one would double it.
            LogCause(rebuild ? "DBMgr::WriteYun(bool)" : "DBMgr::WriteYun()", e);
            WriteFailed(rebuild, false, e.what());
        }
    });
}

// Ends a failed write in one of three ways: a failed rebuild is logged, an unclear failure is
// logged without a retry, and only a first write that may be rebuilt leads to another attempt.
void DBMgr::WriteFailed(bool rebuild, bool mayRebuild, std::string_view why)
{
    if (rebuild) {
        // The next launch tries again.
        engine::log::Error("云数据重建异常！！！！");
        return;
    }
    if (!mayRebuild) {
        // The server may hold the object all the same; the next launch finds
        // it by the device's id, or writes it through "YunId".
        engine::log::Error("DBMgr::WriteYun(): the cloud write failed ({}); no new object is made this run, since the "
                           "server may hold this one",
                           why);
        return;
    }
    engine::log::Error("云数据保存异常，开始重建！！！！");
    WriteYun(false);
}

// --- snapshot <-> store ----------------------------------------------------------

void DBMgr::PrefsToJson(JsonDocument& jd)
{
    // Members are set one by one and nothing is cleared first, so callers pass a fresh snapshot.
    for (const SavedKey& key : kSavedKeys) SetMember(jd, key, *this);
}

void DBMgr::JsonToPrefs(JsonDocument& jd)
{
    // Every member is looked at before the first write, so a snapshot that
    // cannot be restored leaves no half of itself in the store.
    if (const std::string why = yun::Refusal(jd); !why.empty()) throw engine::JsonError("DBMgr::JsonToPrefs(): " + why);
    // Runs parallel to kSavedKeys by index. False, the starting value, means that the cloud's
    // value is taken.
    std::array<bool, kSavedKeys.size()> keepLocal{};
    for (std::size_t i = 0; i < kSavedKeys.size(); ++i) {
        const SavedKey& key = kSavedKeys[i];
        if (!jd.Has(key.name)) {
            // A snapshot from before the key existed.
            keepLocal[i] = true;
            continue;
        }
        const JsonNode value = jd.Root()[key.name];
        const std::string reason = Unusable(key, value);
        if (reason.empty()) continue;
        keepLocal[i] = true;
        engine::log::Warn("DBMgr::JsonToPrefs(): the cloud copy's \"{}\" {} {}; the local value stays", key.name,
                          Shown(value), reason);
    }
    for (std::size_t i = 0; i < kSavedKeys.size(); ++i) {
        const SavedKey& key = kSavedKeys[i];
        if (keepLocal[i]) {
            // The copy goes the other way here: the store is left as it is and the snapshot takes
            // its value. A key missing from an old cloud copy thus enters data and the next
            // upload.
            SetMember(jd, key, *this);
            continue;
        }
        const JsonNode value = jd.Root()[key.name];
        switch (key.kind) {
        case SavedKind::Int: SetInt(key.name, value.AsInt()); break;
        // JSON numbers are read as double, so the value is narrowed back to the float the store
        // keeps.
        case SavedKind::Float: SetFloat(key.name, static_cast<float>(value.AsDouble())); break;
        case SavedKind::String: SetString(key.name, value.AsString()); break;
        }
    }
    Commit();
}

} // namespace game
