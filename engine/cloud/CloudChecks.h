#pragma once
// Checks both stores make before a request leaves the main thread, so the
// embedded store and the REST client refuse the same things the same way.

#include "engine/cloud/CloudError.h"
#include "engine/cloud/CloudObject.h"
#include "engine/cloud/CloudQuery.h"

#include <optional>
#include <string>
#include <string_view>

namespace engine::cloud_checks {

// Throws std::invalid_argument: an empty application id, or a control
// character in either value (they travel in HTTP headers).
void CheckCredentials(std::string_view function, std::string_view appId, std::string_view key);

// A NUL in a value (the server answers 500 for it), a malformed object id.
std::optional<CloudError> CheckSave(std::string_view function, const CloudObject& object);
std::optional<CloudError> CheckQuery(std::string_view function, const CloudQuery& query);

CloudError NotInitialised(std::string_view function);

// Text from outside (a server's error message) made fit for a log line: at
// most maxBytes, printable ASCII only, and the secret, if it appears, masked.
std::string Sanitise(std::string_view text, std::string_view secret, std::size_t maxBytes = 200);

} // namespace engine::cloud_checks
