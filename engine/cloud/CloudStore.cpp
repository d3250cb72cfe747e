/*
 * Chooses the store implementation from the settings, starts queries on it and names error kinds
 * for display. Only the choice depends on the settings; afterwards callers work through the
 * CloudStore interface.
 */
#include "engine/cloud/CloudStore.h"

#include "engine/cloud/CloudNames.h"
#include "engine/cloud/CloudSettings.h"
#include "engine/cloud/LocalCloudStore.h"
#include "engine/cloud/RestCloudStore.h"

#include <stdexcept>

namespace engine {

const char* CloudErrorKindName(CloudErrorKind kind)
{
    // There is no default case, so compilers that check enum switches can point out a kind added
    // without a name. The return after the switch serves values outside the enumeration.
    switch (kind) {
    case CloudErrorKind::NotInitialised: return "NotInitialised";
    case CloudErrorKind::InvalidArgument: return "InvalidArgument";
    case CloudErrorKind::Unreachable: return "Unreachable";
    case CloudErrorKind::Timeout: return "Timeout";
    case CloudErrorKind::Cancelled: return "Cancelled";
    case CloudErrorKind::Unauthorized: return "Unauthorized";
    case CloudErrorKind::NotFound: return "NotFound";
    case CloudErrorKind::ServerError: return "ServerError";
    case CloudErrorKind::HttpError: return "HttpError";
    case CloudErrorKind::BadResponse: return "BadResponse";
    case CloudErrorKind::Storage: return "Storage";
    }
    return "Unknown";
}

std::unique_ptr<CloudStore> CloudStore::Create(const CloudSettings& settings, MainThreadQueue& queue)
{
    if (!settings.UsesServer()) {
        LocalCloudStoreDef def;
        def.folder = settings.localDir;
        return std::make_unique<LocalCloudStore>(std::move(def), queue);
    }
    // The application id and key are not passed on here; the caller gives them to Initialize(),
    // which must run before the first request.
    RestCloudStoreDef def;
    def.baseUrl = settings.url;
    def.connectTimeout = settings.connectTimeout;
    def.totalTimeout = settings.totalTimeout;
    def.allowInsecureHttp = settings.allowInsecureHttp;
    return std::make_unique<RestCloudStore>(std::move(def), queue);
}

CloudQuery CloudStore::Query(std::string className)
{
    // Checked before a query exists, so a bad name throws at the call instead of reaching a
    // callback. The query keeps a pointer to this store.
    if (!cloud_names::IsValidClassName(className))
        throw std::invalid_argument("CloudStore::Query(): invalid class name '" + className + "'");
    return CloudQuery(*this, std::move(className));
}

} // namespace engine
