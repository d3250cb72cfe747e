#pragma once
// What went wrong with a cloud request, in a form the caller can branch on
// (kind) and a developer can read (message). Messages never hold the
// application key and never hold field values.

#include <string>

namespace engine {

enum class CloudErrorKind {
    NotInitialised,  // Initialize() was not called yet
    InvalidArgument, // the request cannot be sent as asked (bad object id, NUL in a value)
    Unreachable,     // no connection: refused, no route, name not found, TLS or certificate failure
    Timeout,         // connect or total time-out ran out
    Cancelled,       // the store was shut down (such results are never delivered)
    Unauthorized,    // 401 or 403: wrong application id or key
    NotFound,        // the object does not exist (any more), or no object matches
    ServerError,     // 5xx
    HttpError,       // any other status the request did not expect
    BadResponse,     // an answer that is not what the protocol promises
    Storage,         // the embedded store's database failed
};

const char* CloudErrorKindName(CloudErrorKind kind);

struct CloudError {
    CloudErrorKind kind = CloudErrorKind::BadResponse;
    // HTTP status of the answer; 0 when there was none.
    int httpStatus = 0;
    // The server's error code (101 "Object not found.", ...); 0 when it gave none.
    int code = 0;
    // Starts with the failing call's name, e.g.
    // "RestCloudStore::SaveAsync(): PUT /classes/MyData/abc: HTTP 404, code 101: Object not found."
    std::string message;
};

} // namespace engine
