#pragma once
// Reading the REST API's answers. Servers and the proxies in front of them
// answer in more shapes than the protocol promises (three error body shapes,
// HTML error pages, truncated or malformed JSON, members missing or of the
// wrong type), so each reader checks everything it uses and turns anything
// else into a CloudError that says what was wrong.

#include "engine/cloud/CloudError.h"
#include "engine/cloud/CloudResult.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::rest_answer {

// What came back for one request.
struct Answer {
    long status = 0;
    std::string body;
};

// What an object in an answer holds: its id and its string fields (members
// of other types and the store's own fields are left out).
struct ObjectData {
    std::string id;
    std::vector<std::pair<std::string, std::string>> fields;
};

// `what` names the request in messages ("RestCloudStore::SaveAsync(): PUT
// /classes/MyData/abc"); `secret` is masked wherever it appears in text from
// the server.

// A non-2xx answer as an error: 401/403 Unauthorized, 404 with the server's
// code 101 NotFound, 5xx ServerError, others HttpError; the message carries
// the server's own error text when it sent one in any of its shapes.
CloudError ErrorFor(const Answer& answer, std::string_view what, std::string_view secret);

// 2xx answers.
CloudResult<int> ReadCount(const Answer& answer, std::string_view what);
// NotFound when the results are empty.
CloudResult<ObjectData> ReadFirst(const Answer& answer, std::string_view what);
// The new object's id.
CloudResult<std::string> ReadCreated(const Answer& answer, std::string_view what);
// Any JSON object.
CloudResult<void> ReadUpdated(const Answer& answer, std::string_view what);

} // namespace engine::rest_answer
