#include "engine/cloud/RestCloudStore.h"

#include "engine/cloud/CloudChecks.h"
#include "engine/cloud/CloudDelivery.h"

#include <string>

// The browser build has no REST client yet (it is to go through the
// browser's fetch). A page that names a cloud server gets a store that
// answers every request with Unreachable, so the game runs on its local
// save as it does offline, and each refused request says why in the log.
namespace engine {

struct RestCloudStore::Impl {
    explicit Impl(MainThreadQueue& queue) : delivery(queue) {}
    CloudDelivery delivery;
    bool initialised = false;

    CloudError Unavailable(std::string_view function) const
    {
        return CloudError{CloudErrorKind::Unreachable, 0, 0,
                          std::string(function) + ": the browser build cannot reach a cloud server yet"};
    }
};

RestCloudStore::RestCloudStore(RestCloudStoreDef, MainThreadQueue& queue) : impl(std::make_unique<Impl>(queue)) {}

RestCloudStore::~RestCloudStore() { impl->delivery.Close(); }

void RestCloudStore::Shutdown() { impl->delivery.Close(); }

void RestCloudStore::Initialize(std::string appId, std::string key)
{
    cloud_checks::CheckCredentials("RestCloudStore::Initialize()", appId, key);
    impl->initialised = true;
}

void RestCloudStore::CountAsync(const CloudQuery&, CountCallback done)
{
    constexpr std::string_view function = "RestCloudStore::CountAsync()";
    impl->delivery.Deliver<int>(std::move(done), impl->initialised ? impl->Unavailable(function) : cloud_checks::NotInitialised(function));
}

void RestCloudStore::FirstAsync(const CloudQuery&, FirstCallback done)
{
    constexpr std::string_view function = "RestCloudStore::FirstAsync()";
    impl->delivery.Deliver<CloudObject>(std::move(done),
                                        impl->initialised ? impl->Unavailable(function) : cloud_checks::NotInitialised(function));
}

void RestCloudStore::SaveAsync(CloudObject, SaveCallback done)
{
    constexpr std::string_view function = "RestCloudStore::SaveAsync()";
    impl->delivery.Deliver<void>(std::move(done), impl->initialised ? impl->Unavailable(function) : cloud_checks::NotInitialised(function));
}

} // namespace engine
