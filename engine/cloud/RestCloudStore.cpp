#include "engine/cloud/RestCloudStore.h"

#include "engine/cloud/CloudChecks.h"
#include "engine/cloud/CloudDelivery.h"
#include "engine/cloud/RestAnswer.h"
#include "engine/cloud/RestCalls.h"
#include "engine/cloud/RestTransport.h"

#include <fmt/format.h>

#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace engine {

namespace {

// Reads one outcome as the call's result and posts it; runs wherever the
// transport finishes (its worker, or the browser's callback).
using Finish = std::function<void(RestOutcome)>;

// A call made and not yet handed to the transport.
struct Waiting {
    RestRequest request;
    Finish finish;
};

// The outcome of a request that got no answer, as the call's error. Only
// the text from outside is masked: the reasons are the transport's own.
CloudError FailureError(const RestOutcome& outcome, std::size_t maxAnswerBytes, std::string_view what,
                        std::string_view secret)
{
    std::string reason = outcome.reason.empty() ? "the request failed" : outcome.reason;
    CloudErrorKind kind = CloudErrorKind::Unreachable;
    switch (*outcome.failure) {
    case RestFailure::Unreachable: break;
    case RestFailure::TimedOut: kind = CloudErrorKind::Timeout; break;
    case RestFailure::BrokenAnswer: kind = CloudErrorKind::BadResponse; break;
    case RestFailure::AnswerTooLong:
        return CloudError{CloudErrorKind::BadResponse, 0, 0,
                          fmt::format("{}: the answer is longer than {} bytes", what, maxAnswerBytes)};
    case RestFailure::Redirected:
        return CloudError{CloudErrorKind::HttpError, 0, 0,
                          fmt::format("{}: the server answered with a redirect, which is not followed", what)};
    case RestFailure::Cancelled: return CloudError{CloudErrorKind::Cancelled, 0, 0, fmt::format("{}: shut down", what)};
    }
    if (!outcome.detail.empty()) reason += fmt::format(" ({})", cloud_checks::Sanitise(outcome.detail, secret));
    return CloudError{kind, 0, 0, fmt::format("{}: {}", what, reason)};
}

} // namespace

struct RestCloudStore::Impl {
    Impl(RestCloudStoreDef d, std::unique_ptr<RestTransport> given, MainThreadQueue& queue)
        : def(std::move(d)), delivery(queue)
    {
        def.baseUrl = rest_calls::TrimmedBaseUrl(def.baseUrl);
        rest_calls::CheckBaseUrl(def, def.baseUrl, rest_transport::ParseUrl(def.baseUrl));
        transport = given ? std::move(given) : rest_transport::MakePlatformTransport();
    }

    RestCloudStoreDef def;
    CloudDelivery delivery;
    std::unique_ptr<RestTransport> transport;

    // Main thread.
    bool initialised = false;
    bool shutDown = false;
    std::string appId;
    std::string key;

    // One request at a time, in the order the calls were made: the next
    // leaves when the one before has finished, from wherever it finished.
    // The lock is held across Send(), so that a request is either with the
    // transport before Shutdown() starts or never sent.
    std::mutex mutex;
    std::deque<Waiting> waiting;
    bool inFlight = false;
    bool stopped = false;

    RestRequest MakeRequest(rest_calls::Call call) const
    {
        RestRequest request;
        request.method = call.method;
        request.url = def.baseUrl + call.target;
        request.headers = rest_calls::Headers(call, appId, key);
        request.body = std::move(call.body);
        request.hasBody = call.hasBody;
        request.connectTimeout = def.connectTimeout;
        request.totalTimeout = def.totalTimeout;
        request.maxAnswerBytes = def.maxAnswerBytes;
        return request;
    }

    // read turns an answer into the call's result; done gets that result on
    // the main thread.
    template <typename T, typename Read, typename Done>
    void Start(rest_calls::Call call, Read read, Done done)
    {
        Waiting next;
        std::string what = call.what;
        next.request = MakeRequest(std::move(call));
        next.finish = [this, what = std::move(what), secret = key, read = std::move(read),
                       done = std::move(done)](RestOutcome outcome) mutable {
            if (outcome.failure)
                return delivery.Deliver<T>(std::move(done), FailureError(outcome, def.maxAnswerBytes, what, secret));
            delivery.Deliver<T>(std::move(done), read(outcome.answer, what, secret));
        };
        std::lock_guard lock(mutex);
        if (stopped) return;
        waiting.push_back(std::move(next));
        if (!inFlight) SendNext();
    }

    // With the lock held.
    void SendNext()
    {
        inFlight = !stopped && !waiting.empty();
        if (!inFlight) return;
        Waiting next = std::move(waiting.front());
        waiting.pop_front();
        transport->Send(std::move(next.request), [this, finish = std::move(next.finish)](RestOutcome outcome) mutable {
            finish(std::move(outcome));
            std::lock_guard lock(mutex);
            SendNext();
        });
    }

    void Stop()
    {
        if (shutDown) return;
        shutDown = true;
        delivery.Close();
        std::deque<Waiting> dropped;
        {
            std::lock_guard lock(mutex);
            stopped = true;
            dropped.swap(waiting);
        }
        // The request in flight ends as Cancelled here; its result is posted
        // like any other, so its callback is dropped on the main thread.
        transport->Shutdown();
    }
};

RestCloudStore::RestCloudStore(RestCloudStoreDef def, MainThreadQueue& queue)
    : impl(std::make_unique<Impl>(std::move(def), nullptr, queue))
{
}

RestCloudStore::RestCloudStore(RestCloudStoreDef def, std::unique_ptr<RestTransport> transport, MainThreadQueue& queue)
    : impl(std::make_unique<Impl>(std::move(def), std::move(transport), queue))
{
}

RestCloudStore::~RestCloudStore() { impl->Stop(); }

void RestCloudStore::Shutdown() { impl->Stop(); }

void RestCloudStore::Initialize(std::string appId, std::string key)
{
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
    impl->Start<int>(std::move(call).Value(), &rest_calls::CountResult, std::move(done));
}

void RestCloudStore::FirstAsync(const CloudQuery& query, FirstCallback done)
{
    static constexpr std::string_view function = "RestCloudStore::FirstAsync()";
    if (!impl->initialised)
        return impl->delivery.Deliver<CloudObject>(std::move(done), cloud_checks::NotInitialised(function));
    CloudResult<rest_calls::Call> call = rest_calls::FirstCall(function, query);
    if (!call) return impl->delivery.Deliver<CloudObject>(std::move(done), call.Error());

    // The CloudObject is made on the main thread, where it lives.
    auto made = [className = query.ClassName(), done = std::move(done)](
                    CloudResult<rest_answer::ObjectData> found) mutable {
        if (!found) return done(found.Error());
        CloudObject object = CloudObject::WithId(className, found.Value().id);
        for (const auto& [name, value] : found.Value().fields) object.Set(name, value);
        done(std::move(object));
    };
    impl->Start<rest_answer::ObjectData>(std::move(call).Value(), &rest_calls::FirstResult, std::move(made));
}

void RestCloudStore::SaveAsync(CloudObject object, SaveCallback done)
{
    static constexpr std::string_view function = "RestCloudStore::SaveAsync()";
    if (!impl->initialised) return impl->delivery.Deliver<void>(std::move(done), cloud_checks::NotInitialised(function));
    CloudResult<rest_calls::Call> call = rest_calls::SaveCall(function, object);
    if (!call) return impl->delivery.Deliver<void>(std::move(done), call.Error());

    const bool isNew = object.IsNew();
    auto read = [isNew](const rest_answer::Answer& answer, std::string_view what, std::string_view secret) {
        return rest_calls::SaveResult(answer, isNew, what, secret);
    };
    auto saved = [object, done = std::move(done)](CloudResult<std::string> result) mutable {
        if (!result) return done(result.Error());
        if (object.IsNew()) AssignId(object, result.Value());
        done(CloudResult<void>());
    };
    impl->Start<std::string>(std::move(call).Value(), std::move(read), std::move(saved));
}

} // namespace engine
