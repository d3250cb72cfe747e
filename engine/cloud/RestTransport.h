#pragma once
// What carries the REST client's requests: one HTTP request out, its answer
// or the reason there is none back. The client (RestCloudStore) builds the
// requests, reads the answers, orders the calls and delivers their results;
// a transport only moves bytes. The desktop's runs libcurl on a worker
// thread (curl/CurlTransport.cpp), the browser's hands each request to the
// page's fetch() (web/FetchTransport.cpp), and tests script their own.

#include "engine/cloud/RestAnswer.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct RestCloudStoreDef;

namespace rest_calls {
struct UrlParts;
}

struct RestRequest {
    const char* method = "GET";
    // The whole URL: the API root and the call's target.
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool hasBody = false;
    // Time to connect (a transport that cannot bound it alone keeps to the
    // total), and for the whole exchange.
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds totalTimeout{15000};
    // A longer answer is not read to its end: it ends with AnswerTooLong.
    std::size_t maxAnswerBytes = 4u << 20;
};

// Why a request got no answer to read.
enum class RestFailure {
    Unreachable,   // no connection: refused, no route, no such name, TLS or certificate failure
    TimedOut,      // a time-out ran out
    BrokenAnswer,  // the connection closed early, or what came back is no HTTP answer
    AnswerTooLong, // longer than the request's maxAnswerBytes
    Redirected,    // a redirect the transport could not hand back as an answer
    Cancelled,     // the transport was shut down
};

struct RestOutcome {
    // nullopt: the server answered, with answer.
    std::optional<RestFailure> failure;
    rest_answer::Answer answer;
    // For a failure: the transport's own words ("Timeout was reached"; the
    // client words AnswerTooLong, Redirected and Cancelled itself, and an
    // empty reason as "the request failed"), and text that came from outside
    // (a library's or the browser's message, which may quote the server or
    // the URL), empty when there is none. The client masks the key in detail
    // before it shows it.
    std::string reason;
    std::string detail;

    static RestOutcome Answered(long status, std::string body)
    {
        RestOutcome outcome;
        outcome.answer = rest_answer::Answer{status, std::move(body)};
        return outcome;
    }
    static RestOutcome Failed(RestFailure failure, std::string reason, std::string detail = {})
    {
        RestOutcome outcome;
        outcome.failure = failure;
        outcome.reason = std::move(reason);
        outcome.detail = std::move(detail);
        return outcome;
    }
};

class RestTransport {
public:
    using Done = std::function<void(RestOutcome)>;

    virtual ~RestTransport() = default;
    RestTransport(const RestTransport&) = delete;
    RestTransport& operator=(const RestTransport&) = delete;

    // Starts one request. The client sends the next only once done has run
    // for this one, and it may do so from inside done. done runs exactly
    // once, later, never inside Send(): on the transport's own thread or
    // between the main loop's frames, so it must only hand the outcome on.
    // Send is never called after Shutdown().
    virtual void Send(RestRequest request, Done done) = 0;

    // Abandons the request in flight at once: its done runs with Cancelled
    // before Shutdown() returns, and nothing of the transport runs after.
    // Main thread; called once, before destruction.
    virtual void Shutdown() = 0;

protected:
    RestTransport() = default;
};

namespace rest_transport {

// What the platform provides, from the one transport file its build links:
// its URL parser (nullopt when the text is no URL), so that the API root is
// read exactly as the transport will read it,
std::optional<rest_calls::UrlParts> ParseUrl(const std::string& text);
// and its transport.
std::unique_ptr<RestTransport> MakePlatformTransport();

} // namespace rest_transport

} // namespace engine
