// The browser's transport: the page's fetch(). There are no threads: a
// request starts from the main thread, the browser runs it, and its promise
// hands the outcome back between frames, where done runs.

#include "engine/cloud/RestCalls.h"
#include "engine/cloud/RestTransport.h"

#include <emscripten.h>
#include <fmt/format.h>

#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

// How a fetch ended, as the page reports it to dg_cloud_fetch_done.
enum FetchEnd : int { kAnswered = 0, kTimedOut = 1, kFailed = 2, kRedirected = 3, kAborted = 4 };

} // namespace

// clang-format off
EM_JS(void, dg_cloud_fetch_start, (int store, int id, const char* method, const char* url, const char* headers,
                                   const char* body, int hasBody, int timeoutMs), {
    var fetches = Module.dgCloudFetches || (Module.dgCloudFetches = {});
    var lines = UTF8ToString(headers).split('\n');
    var head = {};
    for (var i = 0; i + 1 < lines.length; i += 2) head[lines[i]] = lines[i + 1];
    var controller = new AbortController();
    var state = { controller: controller, timedOut: false, aborted: false };
    fetches[id] = state;
    var init = { method: UTF8ToString(method), headers: head, redirect: 'manual', cache: 'no-store',
                 credentials: 'omit', signal: controller.signal };
    if (hasBody) init.body = UTF8ToString(body);
    var timer = setTimeout(function() { state.timedOut = true; controller.abort(); }, timeoutMs);
    var finish = function(end, status, text) {
        clearTimeout(timer);
        delete fetches[id];
        var bytes = lengthBytesUTF8(text);
        var buffer = Module._dg_cloud_fetch_buffer(store, bytes);
        if (buffer) stringToUTF8(text, buffer, bytes + 1);
        Module._dg_cloud_fetch_done(store, id, end, status, buffer ? bytes : -1);
    };
    fetch(UTF8ToString(url), init).then(function(response) {
        if (response.type === 'opaqueredirect') return finish(3, 0, "");
        return response.text().then(function(text) { finish(0, response.status, text); });
    }).catch(function(error) {
        var end = state.aborted ? 4 : state.timedOut ? 1 : 2;
        finish(end, 0, String(error && error.message ? error.message : error));
    });
});

EM_JS(void, dg_cloud_fetch_abort, (int id), {
    var state = Module.dgCloudFetches && Module.dgCloudFetches[id];
    if (!state) return;
    state.aborted = true;
    state.controller.abort();
});

// The browser's own URL parser: "scheme\nhost\ncredentials\nquery" into out;
// 0 when the text is no URL.
EM_JS(int, dg_cloud_url_parts, (const char* text, char* out, int outBytes), {
    var url;
    try { url = new URL(UTF8ToString(text)); } catch (e) { return 0; }
    var parts = [url.protocol.slice(0, -1), url.hostname, (url.username || url.password) ? '1' : '0',
                 (url.search || url.hash || /[?#]/.test(UTF8ToString(text))) ? '1' : '0'];
    stringToUTF8(parts.join('\n'), out, outBytes);
    return 1;
});
// clang-format on

namespace engine {

namespace {

class FetchTransport;

// The transports whose answers are still wanted, by serial: a fetch that
// ends after its transport is shut down finds none and is dropped.
std::map<int, FetchTransport*>& Live()
{
    static std::map<int, FetchTransport*> live;
    return live;
}

class FetchTransport final : public RestTransport {
public:
    FetchTransport() : serial(++lastSerial) { Live()[serial] = this; }
    ~FetchTransport() override { Shutdown(); }

    void Send(RestRequest request, Done done) override
    {
        current.emplace(InFlight{++lastId, request.totalTimeout, request.maxAnswerBytes, std::move(done)});
        std::string headerLines;
        for (const auto& [name, value] : request.headers) headerLines += name + "\n" + value + "\n";
        // The page copies every string before this returns.
        dg_cloud_fetch_start(serial, current->id, request.method, request.url.c_str(), headerLines.c_str(),
                             request.body.c_str(), request.hasBody ? 1 : 0,
                             static_cast<int>(request.totalTimeout.count()));
    }

    void Shutdown() override
    {
        if (!Live().erase(serial)) return;
        if (!current) return;
        dg_cloud_fetch_abort(current->id);
        Done done = std::move(current->done);
        current.reset();
        done(RestOutcome::Failed(RestFailure::Cancelled, "shut down"));
    }

    char* Buffer(int bytes)
    {
        answerText.clear();
        if (!current || bytes < 0 || static_cast<std::size_t>(bytes) > current->maxAnswerBytes) return nullptr;
        answerText.resize(static_cast<std::size_t>(bytes) + 1);
        return answerText.data();
    }

    void Ended(int id, int end, int status, int bytes)
    {
        if (!current || current->id != id) return;
        InFlight ended = std::move(*current);
        current.reset();
        RestOutcome outcome;
        if (end == kAnswered && bytes < 0) {
            outcome = RestOutcome::Failed(RestFailure::AnswerTooLong, "");
        } else if (end == kAnswered) {
            answerText.resize(static_cast<std::size_t>(bytes));
            outcome = RestOutcome::Answered(status, std::move(answerText));
        } else {
            const std::string detail = bytes > 0 ? answerText.substr(0, static_cast<std::size_t>(bytes)) : std::string();
            outcome = Failure(end, detail, ended.totalTimeout);
        }
        answerText.clear();
        // May send the next request at once.
        ended.done(std::move(outcome));
    }

private:
    struct InFlight {
        int id = 0;
        std::chrono::milliseconds totalTimeout;
        std::size_t maxAnswerBytes = 0;
        RestTransport::Done done;
    };

    static RestOutcome Failure(int end, std::string detail, std::chrono::milliseconds totalTimeout)
    {
        switch (end) {
        case kTimedOut:
            return RestOutcome::Failed(RestFailure::TimedOut,
                                       fmt::format("no answer within {} ms", totalTimeout.count()));
        case kRedirected: return RestOutcome::Failed(RestFailure::Redirected, "");
        case kAborted: return RestOutcome::Failed(RestFailure::Cancelled, "shut down");
        default: return RestOutcome::Failed(RestFailure::Unreachable, "the request failed", std::move(detail));
        }
    }

    static inline int lastSerial = 0;
    // Shared by every transport: the page keeps its fetches by this id alone.
    static inline int lastId = 0;

    const int serial;
    std::optional<InFlight> current;
    std::string answerText;
};

} // namespace

namespace rest_transport {

std::optional<rest_calls::UrlParts> ParseUrl(const std::string& text)
{
    std::array<char, 2048> out{};
    if (text.size() >= out.size() / 2 || !dg_cloud_url_parts(text.c_str(), out.data(), static_cast<int>(out.size())))
        return std::nullopt;
    std::array<std::string, 4> parts;
    std::string_view rest(out.data());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::size_t end = rest.find('\n');
        parts[i] = std::string(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return rest_calls::UrlParts{parts[0], parts[1], parts[2] == "1", parts[3] == "1"};
}

std::unique_ptr<RestTransport> MakePlatformTransport() { return std::make_unique<FetchTransport>(); }

} // namespace rest_transport

} // namespace engine

// The page's side of a fetch: where to write the answer's text (null when
// the transport is gone or the text is too long), then that the fetch ended.
extern "C" EMSCRIPTEN_KEEPALIVE char* dg_cloud_fetch_buffer(int store, int bytes)
{
    auto& live = engine::Live();
    const auto found = live.find(store);
    return found == live.end() ? nullptr : found->second->Buffer(bytes);
}

extern "C" EMSCRIPTEN_KEEPALIVE void dg_cloud_fetch_done(int store, int id, int end, int status, int bytes)
{
    auto& live = engine::Live();
    if (const auto found = live.find(store); found != live.end()) found->second->Ended(id, end, status, bytes);
}
