/*
 * Implements RestCloudStore over the browser's fetch(). A public call builds a rest_calls::Call,
 * and Impl::Post turns it into a Pending at the back of a queue whose front is the request the
 * page is working on. When that fetch ends, the page asks for a buffer, fills it and reports the
 * end. Impl::Done then pops the front, makes an Outcome of it, hands that to the request's finish
 * function, which delivers the typed result, and starts the next one. The page knows a store only
 * by its serial in Live(), so Stop cuts a store off by removing that entry.
 */
#include "engine/cloud/RestCloudStore.h"

#include "engine/cloud/CloudChecks.h"
#include "engine/cloud/CloudDelivery.h"
#include "engine/cloud/RestAnswer.h"
#include "engine/cloud/RestCalls.h"

#include <emscripten.h>
#include <fmt/format.h>

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// The REST client in the browser: the same calls as on the desktop
// (RestCalls.h), carried by the page's fetch(). There are no threads: a
// request starts from the main thread, the browser runs it, and its promise
// hands the answer back between frames, where it is posted to the queue like
// a worker's result. Requests run one after another in the order they were
// made, as on the desktop.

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
        // The timer covers the reading of the body too, so it is stopped only here, once the whole
        // outcome is known.
        clearTimeout(timer);
        delete fetches[id];
        // The length is in UTF-8 bytes without the terminator: "é" counts 2 and needs 3 bytes of
        // buffer, hence the bytes + 1 below.
        var bytes = lengthBytesUTF8(text);
        var buffer = Module._dg_cloud_fetch_buffer(store, bytes);
        if (buffer) stringToUTF8(text, buffer, bytes + 1);
        // -1 says that no buffer was given. With end 0 the store reads it as an answer over its
        // limit; with the other ends it only loses the detail text.
        Module._dg_cloud_fetch_done(store, id, end, status, buffer ? bytes : -1);
    };
    fetch(UTF8ToString(url), init).then(function(response) {
        // With redirect 'manual' the promise resolves instead of failing, and the response hides
        // its real status, so the type is what tells a redirect.
        if (response.type === 'opaqueredirect') return finish(3, 0, "");
        // Returning the inner promise lets an error while the body is read reach the catch below.
        return response.text().then(function(text) { finish(0, response.status, text); });
    }).catch(function(error) {
        // Shutdown and timeout both abort the same controller and reject alike; only the flags
        // tell them apart, and shutdown wins when both are set.
        var end = state.aborted ? 4 : state.timedOut ? 1 : 2;
        finish(end, 0, String(error && error.message ? error.message : error));
    });
});

// Does nothing for an id that has already ended, since finish removes its entry. The entry of an
// aborted fetch goes the same way, when its promise rejects.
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

using rest_answer::Answer;

std::optional<rest_calls::UrlParts> ParseUrl(const std::string& text)
{
    std::array<char, 2048> out{};
    // Text of 1024 bytes or more is refused without asking the page.
    if (text.size() >= out.size() / 2 || !dg_cloud_url_parts(text.c_str(), out.data(), static_cast<int>(out.size())))
        return std::nullopt;
    std::array<std::string, 4> parts;
    std::string_view rest(out.data());
    // "https\nhost\n0\n1" becomes "https", "host", "0" and "1". The last part has no newline after
    // it, so it takes all that is left.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::size_t end = rest.find('\n');
        parts[i] = std::string(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return rest_calls::UrlParts{parts[0], parts[1], parts[2] == "1", parts[3] == "1"};
}

// A transport failure, or the server's answer.
struct Outcome {
    // Set when there is no usable answer, which includes one that is too long. The finish
    // functions test it first, because answer then holds nothing.
    std::optional<CloudError> transport;
    Answer answer;
};

struct Pending {
    int id = 0;
    rest_calls::Call call;
    std::string url;
    // Name and value on alternating lines, "name\nvalue\n"; the page splits them at the newlines
    // and ignores the empty piece after the last one.
    std::string headerLines;
    // The key this request was made with, kept so that its error text is cleaned of that key even
    // if Initialize() sets another one meanwhile.
    std::string key;
    std::function<void(const Outcome&)> finish;
};

// What the page's callbacks reach: a store still waiting for its answers.
class FetchSink {
public:
    // Returns room for bytes plus a terminator, or null to refuse the text. The page calls Done
    // right after it, so the buffer must last until then.
    virtual char* Buffer(int bytes) = 0;
    virtual void Done(int id, int end, int status, int bytes) = 0;

protected:
    // Protected because Live() only points at sinks and does not own them.
    ~FetchSink() = default;
};

// The stores whose answers are still wanted, by serial: a fetch that ends
// after its store is gone finds none and is dropped.
std::map<int, FetchSink*>& Live()
{
    static std::map<int, FetchSink*> live;
    return live;
}

} // namespace

struct RestCloudStore::Impl final : FetchSink {
    Impl(RestCloudStoreDef d, MainThreadQueue& queue) : def(std::move(d)), delivery(queue), serial(++lastSerial)
    {
        // Post joins this and the call's target with nothing in between, so the trimmed form is
        // the one to check and keep.
        def.baseUrl = rest_calls::TrimmedBaseUrl(def.baseUrl);
        rest_calls::CheckBaseUrl(def, def.baseUrl, ParseUrl(def.baseUrl));
        // Registered last: if a check above throws, the destructor does not run and would leave a
        // dangling pointer in Live().
        Live()[serial] = this;
    }
    ~Impl() { Live().erase(serial); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    static inline int lastSerial = 0;
    // Shared by every store: the page keeps its fetches by this id alone.
    static inline int lastId = 0;

    RestCloudStoreDef def;
    CloudDelivery delivery;
    const int serial;
    bool initialised = false;
    bool shutDown = false;
    std::string appId;
    std::string key;

    std::deque<Pending> pending;
    // True while the page holds the front of pending. That entry stays in the deque until Done or
    // Stop removes it.
    bool inFlight = false;
    std::string answerText;

    void Post(rest_calls::Call call, std::function<void(const Outcome&)> finish)
    {
        // After Stop the request is dropped and its finish function is never called.
        if (shutDown) return;
        Pending request;
        request.id = ++lastId;
        request.url = def.baseUrl + call.target;
        // URL and headers are built while call is still whole; it is moved away below.
        for (const auto& [name, value] : rest_calls::Headers(call, appId, key)) request.headerLines += name + "\n" + value + "\n";
        request.key = key;
        request.call = std::move(call);
        request.finish = std::move(finish);
        pending.push_back(std::move(request));
        StartNext();
    }

    void StartNext()
    {
        // Callers need not know whether a fetch is running: Post and Done both call this, and it
        // acts only when the line is free.
        if (inFlight || pending.empty() || shutDown) return;
        inFlight = true;
        const Pending& next = pending.front();
        // The page copies the strings during this call, and its promise cannot report back before
        // the call returns, so the reference to the front stays valid.
        dg_cloud_fetch_start(serial, next.id, next.call.method, next.url.c_str(), next.headerLines.c_str(),
                             next.call.body.c_str(), next.call.hasBody ? 1 : 0,
                             static_cast<int>(def.totalTimeout.count()));
    }

    char* Buffer(int bytes) override
    {
        answerText.clear();
        // The limit is inclusive and leaves out the terminator: with a limit of 10, 10 bytes pass
        // and 11 get null.
        if (bytes < 0 || static_cast<std::size_t>(bytes) > def.maxAnswerBytes) return nullptr;
        answerText.resize(static_cast<std::size_t>(bytes) + 1);
        return answerText.data();
    }

    void Done(int id, int end, int status, int bytes) override
    {
        // Only the front can be in flight, so an end with another id belongs to no request still
        // waited for.
        if (pending.empty() || pending.front().id != id) return;
        // Taken off the queue, and inFlight cleared, before finish runs, so that a request posted
        // from inside it finds a consistent queue.
        Pending request = std::move(pending.front());
        pending.pop_front();
        inFlight = false;
        const std::string& what = request.call.what;
        Outcome outcome;
        if (end == kAnswered && bytes < 0) {
            outcome.transport = CloudError{CloudErrorKind::BadResponse, 0, 0,
                                           fmt::format("{}: the answer is longer than {} bytes", what, def.maxAnswerBytes)};
        } else if (end == kAnswered) {
            // Cuts off the terminator: 5 bytes of text were written into 6.
            answerText.resize(static_cast<std::size_t>(bytes));
            outcome.answer = Answer{status, std::move(answerText)};
        } else {
            const std::string detail = bytes > 0 ? answerText.substr(0, static_cast<std::size_t>(bytes)) : std::string();
            outcome.transport = TransportError(end, detail, what, request.key);
        }
        // The text may have been moved from, which leaves its content unspecified.
        answerText.clear();
        request.finish(outcome);
        // If finish already posted and so started a request, inFlight is set again and this does
        // nothing.
        StartNext();
    }

    CloudError TransportError(int end, const std::string& detail, const std::string& what, std::string_view secret) const
    {
        switch (end) {
        case kTimedOut:
            return CloudError{CloudErrorKind::Timeout, 0, 0,
                              fmt::format("{}: no answer within {} ms", what, def.totalTimeout.count())};
        case kRedirected:
            return CloudError{CloudErrorKind::HttpError, 0, 0,
                              fmt::format("{}: the server answered with a redirect, which is not followed", what)};
        case kAborted: return CloudError{CloudErrorKind::Cancelled, 0, 0, fmt::format("{}: shut down", what)};
        default: break;
        }
        std::string text = fmt::format("{}: the request failed", what);
        // The detail is the browser's own error message, so it goes through Sanitise with the
        // request's key before it is shown.
        if (!detail.empty()) text += fmt::format(" ({})", cloud_checks::Sanitise(detail, secret));
        return CloudError{CloudErrorKind::Unreachable, 0, 0, text};
    }

    // Runs from both Shutdown() and the destructor; the second run returns at once.
    void Stop()
    {
        if (shutDown) return;
        shutDown = true;
        delivery.Close();
        // Must come before the clear below, which destroys the id. The aborted promise rejects
        // later, when the serial is gone from Live(), so its report is dropped.
        if (inFlight && !pending.empty()) dg_cloud_fetch_abort(pending.front().id);
        pending.clear();
        inFlight = false;
        Live().erase(serial);
    }
};

RestCloudStore::RestCloudStore(RestCloudStoreDef def, MainThreadQueue& queue)
    : impl(std::make_unique<Impl>(std::move(def), queue))
{
}

RestCloudStore::~RestCloudStore() { impl->Stop(); }

void RestCloudStore::Shutdown() { impl->Stop(); }

void RestCloudStore::Initialize(std::string appId, std::string key)
{
    // Checked before anything is stored, so credentials that make it throw leave the earlier ones
    // in place.
    cloud_checks::CheckCredentials("RestCloudStore::Initialize()", appId, key);
    impl->appId = std::move(appId);
    impl->key = std::move(key);
    impl->initialised = true;
}

void RestCloudStore::CountAsync(const CloudQuery& query, CountCallback done)
{
    static constexpr std::string_view function = "RestCloudStore::CountAsync()";
    if (!impl->initialised) return impl->delivery.Deliver<int>(std::move(done), cloud_checks::NotInitialised(function));
    CloudResult<rest_calls::Call> call = rest_calls::CountCall(function, query);
    if (!call) return impl->delivery.Deliver<int>(std::move(done), call.Error());
    // The raw pointer to delivery holds because Impl owns both it and the queue this function
    // waits in. The description and key are copied here, since call is moved into Post below.
    auto finish = [delivery = &impl->delivery, done = std::move(done), what = call.Value().what,
                   secret = impl->key](const Outcome& outcome) mutable {
        if (outcome.transport) return delivery->Deliver<int>(std::move(done), *outcome.transport);
        delivery->Deliver<int>(std::move(done), rest_calls::CountResult(outcome.answer, what, secret));
    };
    impl->Post(std::move(call).Value(), std::move(finish));
}

void RestCloudStore::FirstAsync(const CloudQuery& query, FirstCallback done)
{
    static constexpr std::string_view function = "RestCloudStore::FirstAsync()";
    if (!impl->initialised)
        return impl->delivery.Deliver<CloudObject>(std::move(done), cloud_checks::NotInitialised(function));
    CloudResult<rest_calls::Call> call = rest_calls::FirstCall(function, query);
    if (!call) return impl->delivery.Deliver<CloudObject>(std::move(done), call.Error());

    // Turns the parsed fields into a CloudObject only when the result is delivered. The class name
    // is copied because query is a reference that may not outlive this call.
    auto made = [className = query.ClassName(), done = std::move(done)](CloudResult<rest_answer::ObjectData> found) mutable {
        if (!found) return done(found.Error());
        CloudObject object = CloudObject::WithId(className, found.Value().id);
        for (const auto& [name, value] : found.Value().fields) object.Set(name, value);
        done(std::move(object));
    };
    auto finish = [delivery = &impl->delivery, made = std::move(made), what = call.Value().what,
                   secret = impl->key](const Outcome& outcome) mutable {
        using Found = rest_answer::ObjectData;
        if (outcome.transport) return delivery->Deliver<Found>(std::move(made), *outcome.transport);
        delivery->Deliver<Found>(std::move(made), rest_calls::FirstResult(outcome.answer, what, secret));
    };
    impl->Post(std::move(call).Value(), std::move(finish));
}

void RestCloudStore::SaveAsync(CloudObject object, SaveCallback done)
{
    static constexpr std::string_view function = "RestCloudStore::SaveAsync()";
    if (!impl->initialised) return impl->delivery.Deliver<void>(std::move(done), cloud_checks::NotInitialised(function));
    CloudResult<rest_calls::Call> call = rest_calls::SaveCall(function, object);
    if (!call) return impl->delivery.Deliver<void>(std::move(done), call.Error());

    // Noted at the time of the call, so that the answer is read as the kind of save that was sent.
    const bool isNew = object.IsNew();
    auto saved = [object, done = std::move(done)](CloudResult<std::string> result) mutable {
        if (!result) return done(result.Error());
        // Only an object that has no id yet takes the one in the result.
        if (object.IsNew()) AssignId(object, result.Value());
        done(CloudResult<void>());
    };
    auto finish = [delivery = &impl->delivery, saved = std::move(saved), isNew, what = call.Value().what,
                   secret = impl->key](const Outcome& outcome) mutable {
        if (outcome.transport) return delivery->Deliver<std::string>(std::move(saved), *outcome.transport);
        delivery->Deliver<std::string>(std::move(saved), rest_calls::SaveResult(outcome.answer, isNew, what, secret));
    };
    impl->Post(std::move(call).Value(), std::move(finish));
}

} // namespace engine

// The page's side of a fetch: where to write the answer's text (null when
// the store is gone or the text is too long), then that the fetch ended.
extern "C" EMSCRIPTEN_KEEPALIVE char* dg_cloud_fetch_buffer(int store, int bytes)
{
    auto& live = engine::Live();
    const auto found = live.find(store);
    return found == live.end() ? nullptr : found->second->Buffer(bytes);
}

extern "C" EMSCRIPTEN_KEEPALIVE void dg_cloud_fetch_done(int store, int id, int end, int status, int bytes)
{
    auto& live = engine::Live();
    // Looked up afresh by serial rather than kept from the buffer call; a store that is gone makes
    // this a no-op.
    if (const auto found = live.find(store); found != live.end()) found->second->Done(id, end, status, bytes);
}
