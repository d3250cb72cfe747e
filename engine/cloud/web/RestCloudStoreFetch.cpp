#include "engine/cloud/RestCloudStore.h"

#include <stdexcept>

// The browser build's REST client goes through the browser's fetch.
namespace engine {

struct RestCloudStore::Impl {};

RestCloudStore::RestCloudStore(RestCloudStoreDef, MainThreadQueue&)
{
    throw std::invalid_argument("RestCloudStore::RestCloudStore(): the browser build cannot reach a cloud server yet");
}

RestCloudStore::~RestCloudStore() = default;
void RestCloudStore::Initialize(std::string, std::string) {}
void RestCloudStore::CountAsync(const CloudQuery&, CountCallback) {}
void RestCloudStore::FirstAsync(const CloudQuery&, FirstCallback) {}
void RestCloudStore::SaveAsync(CloudObject, SaveCallback) {}
void RestCloudStore::Shutdown() {}

} // namespace engine
