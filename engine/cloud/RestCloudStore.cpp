#include "engine/cloud/RestCloudStore.h"

#include "engine/cloud/CloudChecks.h"
#include "engine/cloud/CloudDelivery.h"
#include "engine/cloud/CloudNames.h"
#include "engine/cloud/RestAnswer.h"
#include "engine/cloud/RestCalls.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

namespace engine {

namespace {

using rest_answer::Answer;

// What the worker hands back for one request: a transport failure, or the
// server's answer.
struct Outcome {
    std::optional<CloudError> transport;
    Answer answer;
};

struct Request {
    const char* method = "GET";
    std::string url;
    std::string body;
    bool hasBody = false;
    // "RestCloudStore::SaveAsync(): PUT /classes/MyData/abc", for messages.
    std::string what;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string key;
    // Runs on the worker; it only reads the outcome and posts the result.
    std::function<void(const Outcome&)> finish;
};

// Checks the API root and gives it back without trailing slashes.
std::string CheckedBaseUrl(const RestCloudStoreDef& def)
{
    const std::string base = rest_calls::TrimmedBaseUrl(def.baseUrl);
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
    std::optional<rest_calls::UrlParts> parts;
    if (url && curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) == CURLUE_OK) {
        auto part = [&](CURLUPart which) -> std::optional<std::string> {
            char* text = nullptr;
            if (curl_url_get(url.get(), which, &text, 0) != CURLUE_OK || !text) return std::nullopt;
            std::string value(text);
            curl_free(text);
            return value;
        };
        parts = rest_calls::UrlParts{part(CURLUPART_SCHEME).value_or(""), part(CURLUPART_HOST).value_or(""),
                                     part(CURLUPART_USER) || part(CURLUPART_PASSWORD),
                                     part(CURLUPART_QUERY) || part(CURLUPART_FRAGMENT)};
    }
    rest_calls::CheckBaseUrl(def, base, parts);
    return base;
}

CloudError TransportError(CURLcode code, const char* detail, bool tooLarge, std::size_t maxBytes, std::string_view what,
                          std::string_view secret)
{
    CloudErrorKind kind = CloudErrorKind::Unreachable;
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: kind = CloudErrorKind::Timeout; break;
    case CURLE_ABORTED_BY_CALLBACK: kind = CloudErrorKind::Cancelled; break;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_FILESIZE_EXCEEDED:
    case CURLE_WRITE_ERROR: kind = CloudErrorKind::BadResponse; break;
    default: break;
    }
    if (tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return CloudError{CloudErrorKind::BadResponse, 0, 0,
                          fmt::format("{}: the answer is longer than {} bytes", what, maxBytes)};
    std::string text = curl_easy_strerror(code);
    if (detail && *detail) text += fmt::format(" ({})", cloud_checks::Sanitise(detail, secret));
    return CloudError{kind, 0, 0, fmt::format("{}: {}", what, text)};
}

// One request in flight. The easy handle reads the request's strings, so the
// request lives here until the transfer is done.
class Transfer {
public:
    Transfer(Request request, const RestCloudStoreDef& def) : request(std::move(request)), maxBytes(def.maxAnswerBytes)
    {
        errorText[0] = '\0';
        easy = curl_easy_init();
        if (!easy) return;
        curl_easy_setopt(easy, CURLOPT_URL, this->request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(def.connectTimeout.count()));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(def.totalTimeout.count()));
        // The server drops idle connections after a few seconds; reusing one
        // it is about to close fails the request for nothing.
        curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, 3L);
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "drift-garage");
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::Write);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);

        const std::string method = this->request.method;
        if (method == "POST") curl_easy_setopt(easy, CURLOPT_POST, 1L);
        else if (method != "GET") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, this->request.method);
        if (this->request.hasBody) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, this->request.body.c_str());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(this->request.body.size()));
        }

        for (const auto& [name, value] : this->request.headers) AddHeader(name + ": " + value);
        // No "Expect: 100-continue" wait before larger bodies.
        AddHeader("Expect:");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    }
    ~Transfer()
    {
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    CURL* Handle() const { return easy; }
    const std::string& What() const { return request.what; }

    void Finish(CURLcode code)
    {
        Outcome outcome;
        if (code != CURLE_OK) {
            outcome.transport = TransportError(code, errorText, tooLarge, maxBytes, request.what, request.key);
        } else {
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &outcome.answer.status);
            outcome.answer.body = std::move(answerBody);
        }
        request.finish(outcome);
    }

    void FinishWith(CloudError error)
    {
        Outcome outcome;
        outcome.transport = std::move(error);
        request.finish(outcome);
    }

private:
    static size_t Write(char* data, size_t size, size_t count, void* self)
    {
        auto* transfer = static_cast<Transfer*>(self);
        const size_t bytes = size * count;
        if (transfer->answerBody.size() + bytes > transfer->maxBytes) {
            transfer->tooLarge = true;
            return 0;
        }
        transfer->answerBody.append(data, bytes);
        return bytes;
    }
    void AddHeader(const std::string& line)
    {
        if (curl_slist* grown = curl_slist_append(headers, line.c_str())) headers = grown;
    }

    Request request;
    std::size_t maxBytes;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string answerBody;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE];
};

void GlobalInitOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

struct RestCloudStore::Impl {
    Impl(RestCloudStoreDef d, MainThreadQueue& queue) : def(std::move(d)), delivery(queue)
    {
        def.baseUrl = CheckedBaseUrl(def);
        GlobalInitOnce();
        multi = curl_multi_init();
        if (!multi) throw std::runtime_error("RestCloudStore::RestCloudStore(): curl_multi_init() failed");
        worker = std::thread([this] { Run(); });
    }

    RestCloudStoreDef def;
    CloudDelivery delivery;

    // Main thread.
    bool initialised = false;
    bool shutDown = false;
    std::string appId;
    std::string key;

    std::mutex mutex;
    std::deque<Request> requests;
    std::atomic<bool> stopping{false};
    // curl_multi_wakeup() is the one call made on it from another thread.
    CURLM* multi = nullptr;
    std::thread worker;

    void Post(Request request)
    {
        {
            std::lock_guard lock(mutex);
            if (stopping) return;
            requests.push_back(std::move(request));
        }
        curl_multi_wakeup(multi);
    }

    void Run()
    {
        std::unique_ptr<Transfer> current;
        while (!stopping.load()) {
            if (!current) {
                std::lock_guard lock(mutex);
                if (!requests.empty()) {
                    Request next = std::move(requests.front());
                    requests.pop_front();
                    current = std::make_unique<Transfer>(std::move(next), def);
                    if (!current->Handle() || curl_multi_add_handle(multi, current->Handle()) != CURLM_OK) {
                        current->FinishWith(CloudError{CloudErrorKind::Unreachable, 0, 0,
                                                       current->What() + ": cannot set up a transfer"});
                        current.reset();
                        continue;
                    }
                }
            }
            if (current) {
                int running = 0;
                curl_multi_perform(multi, &running);
                int left = 0;
                while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                    if (message->msg != CURLMSG_DONE || !current || message->easy_handle != current->Handle()) continue;
                    const CURLcode code = message->data.result;
                    curl_multi_remove_handle(multi, current->Handle());
                    current->Finish(code);
                    current.reset();
                }
                if (!current) continue;
            }
            // Returns early when a transfer has work, or when Post() or
            // Shutdown() wakes it.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        if (current) {
            curl_multi_remove_handle(multi, current->Handle());
            // Posted like any result, so the callback is dropped (and freed)
            // on the main thread.
            current->FinishWith(CloudError{CloudErrorKind::Cancelled, 0, 0, current->What() + ": shut down"});
        }
    }

    void Stop()
    {
        if (shutDown) return;
        shutDown = true;
        delivery.Close();
        std::deque<Request> dropped;
        {
            std::lock_guard lock(mutex);
            stopping = true;
            dropped.swap(requests);
        }
        curl_multi_wakeup(multi);
        if (worker.joinable()) worker.join();
        curl_multi_cleanup(multi);
        multi = nullptr;
    }

    Request MakeRequest(rest_calls::Call call)
    {
        Request request;
        request.method = call.method;
        request.url = def.baseUrl + call.target;
        request.headers = rest_calls::Headers(call, appId, key);
        request.body = std::move(call.body);
        request.hasBody = call.hasBody;
        request.what = std::move(call.what);
        request.key = key;
        return request;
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

    Request request = impl->MakeRequest(std::move(call).Value());
    request.finish = [delivery = &impl->delivery, done = std::move(done), what = request.what,
                      secret = impl->key](const Outcome& outcome) mutable {
        if (outcome.transport) return delivery->Deliver<int>(std::move(done), *outcome.transport);
        delivery->Deliver<int>(std::move(done), rest_calls::CountResult(outcome.answer, what, secret));
    };
    impl->Post(std::move(request));
}

void RestCloudStore::FirstAsync(const CloudQuery& query, FirstCallback done)
{
    static constexpr std::string_view function = "RestCloudStore::FirstAsync()";
    if (!impl->initialised)
        return impl->delivery.Deliver<CloudObject>(std::move(done), cloud_checks::NotInitialised(function));
    CloudResult<rest_calls::Call> call = rest_calls::FirstCall(function, query);
    if (!call) return impl->delivery.Deliver<CloudObject>(std::move(done), call.Error());

    // The CloudObject is made on the main thread, where it lives.
    auto finish = [className = query.ClassName(), done = std::move(done)](
                      CloudResult<rest_answer::ObjectData> found) mutable {
        if (!found) return done(found.Error());
        CloudObject object = CloudObject::WithId(className, found.Value().id);
        for (const auto& [name, value] : found.Value().fields) object.Set(name, value);
        done(std::move(object));
    };
    Request request = impl->MakeRequest(std::move(call).Value());
    request.finish = [delivery = &impl->delivery, finish = std::move(finish),
                      what = request.what, secret = impl->key](const Outcome& outcome) mutable {
        using Found = rest_answer::ObjectData;
        if (outcome.transport) return delivery->Deliver<Found>(std::move(finish), *outcome.transport);
        delivery->Deliver<Found>(std::move(finish), rest_calls::FirstResult(outcome.answer, what, secret));
    };
    impl->Post(std::move(request));
}

void RestCloudStore::SaveAsync(CloudObject object, SaveCallback done)
{
    static constexpr std::string_view function = "RestCloudStore::SaveAsync()";
    if (!impl->initialised) return impl->delivery.Deliver<void>(std::move(done), cloud_checks::NotInitialised(function));
    CloudResult<rest_calls::Call> call = rest_calls::SaveCall(function, object);
    if (!call) return impl->delivery.Deliver<void>(std::move(done), call.Error());

    const bool isNew = object.IsNew();
    Request request = impl->MakeRequest(std::move(call).Value());
    auto finish = [object, done = std::move(done)](CloudResult<std::string> saved) mutable {
        if (!saved) return done(saved.Error());
        if (object.IsNew()) AssignId(object, saved.Value());
        done(CloudResult<void>());
    };
    request.finish = [delivery = &impl->delivery, finish = std::move(finish), isNew,
                      what = request.what,
                      secret = impl->key](const Outcome& outcome) mutable {
        if (outcome.transport) return delivery->Deliver<std::string>(std::move(finish), *outcome.transport);
        delivery->Deliver<std::string>(std::move(finish), rest_calls::SaveResult(outcome.answer, isNew, what, secret));
    };
    impl->Post(std::move(request));
}

} // namespace engine
