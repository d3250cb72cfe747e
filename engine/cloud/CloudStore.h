#pragma once
// The cloud object store client: objects of a class with string fields,
// queried by field equality (count, first match), created or updated by an
// asynchronous save that assigns the id the first time.
//
// Every call is made on the main thread and returns at once; the request
// runs on the store's worker thread and its callback is posted to the
// MainThreadQueue given at construction, so it runs on the main thread at the
// frame's continuation step, never on the worker and never inside the call
// that started it. After Shutdown() (or destruction) no callback runs, not
// even one whose answer had already arrived. The queue must outlive the store.
//
// Two implementations: RestCloudStore speaks the Parse-compatible REST API to
// a server; LocalCloudStore keeps the objects in an SQLite file on the device
// and is used when no server is configured. Create() picks one from the
// settings.
//
// Each step awaits the previous one by starting the next call in its callback:
//
//   store.Initialize(settings.appId, settings.key);
//   store.Query("MyData").WhereEqualTo("adid", adId).CountAsync([&](CloudResult<int> count) {
//       if (!count) { log::Warn("{}", count.Error().message); return; }
//       if (count.Value() == 0) return UploadNew();
//       store.Query("MyData").WhereEqualTo("adid", adId).FirstAsync([&](CloudResult<CloudObject> found) {
//           if (!found) return;
//           CloudObject object = found.Value();
//           object.Set("data", snapshotText);
//           store.SaveAsync(object, [object](CloudResult<void> saved) {
//               if (saved) log::Info("saved as {}", object.Id());
//           });
//       });
//   });

#include "engine/cloud/CloudObject.h"
#include "engine/cloud/CloudQuery.h"
#include "engine/cloud/CloudResult.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {

class MainThreadQueue;
struct CloudSettings;

class CloudStore {
public:
    using CountCallback = std::function<void(CloudResult<int>)>;
    using FirstCallback = std::function<void(CloudResult<CloudObject>)>;
    using SaveCallback = std::function<void(CloudResult<void>)>;

    virtual ~CloudStore() = default;
    CloudStore(const CloudStore&) = delete;
    CloudStore& operator=(const CloudStore&) = delete;

    // The embedded store when settings.url is empty, else the REST client.
    // Throws std::invalid_argument for settings the REST client refuses
    // (see RestCloudStore).
    static std::unique_ptr<CloudStore> Create(const CloudSettings& settings, MainThreadQueue& queue);

    // Application id and key. Requests made before it fail with
    // CloudErrorKind::NotInitialised. An empty id, or either value holding a
    // control character, throws std::invalid_argument. The embedded store
    // checks them the same way but does not use them.
    virtual void Initialize(std::string appId, std::string key) = 0;

    // An invalid class name throws std::invalid_argument.
    CloudQuery Query(std::string className);

    virtual void CountAsync(const CloudQuery& query, CountCallback done) = 0;
    virtual void FirstAsync(const CloudQuery& query, FirstCallback done) = 0;
    // Writes every field of the object: creates it when it has no id (and
    // sets the id before done runs), else updates the object with that id
    // (CloudErrorKind::NotFound when the store no longer has it). Wait for
    // one save of an object before starting the next.
    virtual void SaveAsync(CloudObject object, SaveCallback done) = 0;

    // Stops the worker promptly, abandoning the request in flight; callbacks
    // not yet run are dropped. Safe to call twice; the destructor calls it.
    virtual void Shutdown() = 0;

protected:
    CloudStore() = default;
    static void AssignId(CloudObject& object, std::string id) { object.data->id = std::move(id); }
};

} // namespace engine
