#pragma once
// The REST client's requests and the reading of their answers, apart from
// the transport that carries them (libcurl on the desktop, the browser's
// fetch in the web build), so both speak exactly the same protocol: the
// same URLs, bodies, headers, refusals and errors.

#include "engine/cloud/CloudObject.h"
#include "engine/cloud/CloudQuery.h"
#include "engine/cloud/CloudResult.h"
#include "engine/cloud/RestAnswer.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {
struct RestCloudStoreDef;
}

namespace engine::rest_calls {

// One request, ready for a transport.
struct Call {
    const char* method = "GET";
    // Below the API root: "/classes/MyData?where=...".
    std::string target;
    std::string body;
    bool hasBody = false;
    // "RestCloudStore::SaveAsync(): PUT /classes/MyData/abc", for messages.
    std::string what;
};

// A refusal before anything is sent (a bad query or object, a value that is
// not valid UTF-8), or the call to make.
CloudResult<Call> CountCall(std::string_view function, const CloudQuery& query);
CloudResult<Call> FirstCall(std::string_view function, const CloudQuery& query);
CloudResult<Call> SaveCall(std::string_view function, const CloudObject& object);

// The header lines every call carries ("Name: value"); the key only when set.
std::vector<std::pair<std::string, std::string>> Headers(const Call& call, const std::string& appId,
                                                         const std::string& key);

// The answer to each call as its result; any non-2xx status is an error.
// secret is masked wherever the server's text repeats it.
CloudResult<int> CountResult(const rest_answer::Answer& answer, std::string_view what, std::string_view secret);
CloudResult<rest_answer::ObjectData> FirstResult(const rest_answer::Answer& answer, std::string_view what,
                                                 std::string_view secret);
// The new object's id for a create, an empty string for an update.
CloudResult<std::string> SaveResult(const rest_answer::Answer& answer, bool isNew, std::string_view what,
                                    std::string_view secret);

// The parts of the API root a transport's URL parser found.
struct UrlParts {
    std::string scheme;
    std::string host;
    bool hasCredentials = false;
    bool hasQueryOrFragment = false;
};

// Checks the API root (already without trailing slashes) and the time-outs:
// throws std::invalid_argument for anything the store refuses, with the same
// messages on every transport. parts is nullopt when the text is no URL.
void CheckBaseUrl(const RestCloudStoreDef& def, const std::string& base, const std::optional<UrlParts>& parts);

// The API root without its trailing slashes.
std::string TrimmedBaseUrl(std::string base);

} // namespace engine::rest_calls
