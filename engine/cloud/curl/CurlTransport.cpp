// The desktop's transport: libcurl on one worker thread, which runs the
// requests it is given one after another and calls each one's done on
// itself.

#include "engine/cloud/RestCalls.h"
#include "engine/cloud/RestTransport.h"

#include <curl/curl.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace engine {

namespace {

// Sorts libcurl's result codes into the client's failure kinds. Codes not named here, such as a
// failed name lookup or certificate check, stay Unreachable. The fixed text for the code becomes
// the reason, and the text of this one transfer becomes the detail, which the client masks before
// showing.
RestOutcome Failure(CURLcode code, const char* detail, bool tooLarge)
{
    RestFailure failure = RestFailure::Unreachable;
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: failure = RestFailure::TimedOut; break;
    case CURLE_ABORTED_BY_CALLBACK: failure = RestFailure::Cancelled; break;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_WRITE_ERROR: failure = RestFailure::BrokenAnswer; break;
    case CURLE_FILESIZE_EXCEEDED: failure = RestFailure::AnswerTooLong; break;
    default: break;
    }
    // The write callback refusing the rest shows as a write error.
    if (tooLarge) failure = RestFailure::AnswerTooLong;
    return RestOutcome::Failed(failure, curl_easy_strerror(code), detail ? detail : "");
}

struct Job {
    RestRequest request;
    RestTransport::Done done;
};

// One request in flight. The easy handle reads the request's strings, so the
// request lives here until the transfer is done.
class Transfer {
public:
    // Hands libcurl pointers into this object (the URL, the body, errorText, this), so it must
    // stay at one address until the handle is cleaned up. That is why it is held by unique_ptr and
    // cannot be copied. If no handle can be made, the constructor returns early and Handle() stays
    // null, which Run() checks.
    explicit Transfer(Job job) : job(std::move(job))
    {
        // libcurl may fail without writing a message; the detail is then an empty string instead
        // of uninitialised bytes.
        errorText[0] = '\0';
        easy = curl_easy_init();
        if (!easy) return;
        const RestRequest& request = this->job.request;
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // A redirect comes back as an ordinary answer with its 3xx status, and the headers, key
        // included, are not sent on to another address.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeout.count()));
        // This limit covers the whole exchange, connecting included. With 5000 and 15000 ms, a
        // host that never connects fails after 5 s, and one that took 4 s to connect has 11 s
        // left.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeout.count()));
        // The server drops idle connections after a few seconds; reusing one
        // it is about to close fails the request for nothing.
        curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, 3L);
        // Stops an answer whose announced length is already too long; Write() counts the bytes for
        // answers that announce none.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxAnswerBytes));
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "drift-garage");
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::Write);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);

        const std::string method = request.method;
        // CURLOPT_CUSTOMREQUEST changes only the method word. For a PUT, it is CURLOPT_POSTFIELDS
        // below that makes libcurl send a body.
        if (method == "POST") curl_easy_setopt(easy, CURLOPT_POST, 1L);
        else if (method != "GET") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method);
        if (request.hasBody) {
            // CURLOPT_POSTFIELDS keeps the pointer and makes no copy. The explicit size lets a
            // body contain zero bytes, which would otherwise end it early.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.c_str());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        }

        for (const auto& [name, value] : request.headers) AddHeader(name + ": " + value);
        // No "Expect: 100-continue" wait before larger bodies.
        AddHeader("Expect:");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    }
    ~Transfer()
    {
        // The handle goes first because it still refers to the header list.
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    CURL* Handle() const { return easy; }

    // Call once, after the transfer has ended, since it moves the body out. Any HTTP status counts
    // as an answer here, a 404 as much as a 200; judging it is left to the reader of the answer.
    RestOutcome Outcome(CURLcode code)
    {
        if (code != CURLE_OK) return Failure(code, errorText, tooLarge);
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        return RestOutcome::Answered(status, std::move(answerBody));
    }

    RestTransport::Done TakeDone() { return std::move(job.done); }

private:
    // Called by libcurl for each piece of the body. Returning fewer bytes than were offered aborts
    // the transfer with CURLE_WRITE_ERROR. With a limit of 4194304 and 4194000 bytes held, a piece
    // of 304 still fits and one of 305 is refused whole.
    static size_t Write(char* data, size_t size, size_t count, void* self)
    {
        auto* transfer = static_cast<Transfer*>(self);
        const size_t bytes = size * count;
        if (transfer->answerBody.size() + bytes > transfer->job.request.maxAnswerBytes) {
            transfer->tooLarge = true;
            return 0;
        }
        transfer->answerBody.append(data, bytes);
        return bytes;
    }
    void AddHeader(const std::string& line)
    {
        // curl_slist_append() returns null on failure and leaves the old list as it was, so
        // headers is replaced only on success and can still be freed.
        if (curl_slist* grown = curl_slist_append(headers, line.c_str())) headers = grown;
    }

    Job job;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string answerBody;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE];
};

// Ends a transfer: its handle is cleaned up before done runs, since done may
// hand the worker its next request at once.
void Finish(std::unique_ptr<Transfer> transfer, RestOutcome outcome)
{
    // Taken out first, because the reset below destroys the job that owns it.
    RestTransport::Done done = transfer->TakeDone();
    transfer.reset();
    done(std::move(outcome));
}

class CurlTransport final : public RestTransport {
public:
    CurlTransport()
    {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi = curl_multi_init();
        if (!multi) throw std::runtime_error("RestCloudStore::RestCloudStore(): curl_multi_init() failed");
        // Started last, since Run() uses multi at once.
        worker = std::thread([this] { Run(); });
    }
    ~CurlTransport() override { Shutdown(); }

    void Send(RestRequest request, Done done) override
    {
        {
            std::lock_guard lock(mutex);
            queued.push_back(Job{std::move(request), std::move(done)});
        }
        // A wake-up sent while the worker is not polling is remembered and ends its next poll at
        // once, so a job queued just before the worker goes to wait is not delayed.
        curl_multi_wakeup(multi);
    }

    // Blocks until the worker has ended. It must not be called from a done on the worker, which
    // would join itself, nor with a lock held that a done takes. Later calls return at once
    // because the thread is no longer joinable.
    void Shutdown() override
    {
        if (!worker.joinable()) return;
        std::deque<Job> dropped;
        {
            std::lock_guard lock(mutex);
            stopping = true;
            dropped.swap(queued);
        }
        curl_multi_wakeup(multi);
        worker.join();
        // Only after the join, as the worker uses multi until its last step.
        curl_multi_cleanup(multi);
        multi = nullptr;
        // Jobs that never started are finished on the calling thread, outside the lock.
        for (Job& job : dropped) job.done(RestOutcome::Failed(RestFailure::Cancelled, "shut down"));
    }

private:
    // The worker's loop: take a job if none is running, advance the transfer, finish it if it has
    // ended, otherwise wait. At most one transfer is attached to multi at a time.
    void Run()
    {
        std::unique_ptr<Transfer> current;
        while (!stopping.load()) {
            if (!current) {
                std::unique_lock lock(mutex);
                if (!queued.empty()) {
                    Job next = std::move(queued.front());
                    queued.pop_front();
                    // Released before anything below can call a done: a done may call Send(),
                    // which locks this same mutex on this same thread.
                    lock.unlock();
                    current = std::make_unique<Transfer>(std::move(next));
                    if (!current->Handle() || curl_multi_add_handle(multi, current->Handle()) != CURLM_OK) {
                        Finish(std::move(current),
                               RestOutcome::Failed(RestFailure::Unreachable, "cannot set up a transfer"));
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
                    // Copied now, because the message is no longer valid once the handle is
                    // removed.
                    const CURLcode code = message->data.result;
                    // A handle must leave multi before it is cleaned up, which Finish() does.
                    curl_multi_remove_handle(multi, current->Handle());
                    // Built before Finish(), which destroys the body and error text it reads.
                    // Finish() also leaves current null, hence the test for it in the loop above.
                    RestOutcome outcome = current->Outcome(code);
                    Finish(std::move(current), std::move(outcome));
                }
                // Goes straight back for the next job instead of waiting in the poll.
                if (!current) continue;
            }
            // Returns early when a transfer has work, or when Send() or
            // Shutdown() wakes it.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        // Stopped in mid-transfer: the request is dropped and its done runs here on the worker,
        // before the join in Shutdown() returns.
        if (current) {
            curl_multi_remove_handle(multi, current->Handle());
            Finish(std::move(current), RestOutcome::Failed(RestFailure::Cancelled, "shut down"));
        }
    }

    std::mutex mutex;
    std::deque<Job> queued;
    // Atomic because the loop reads it without taking the mutex.
    std::atomic<bool> stopping{false};
    // curl_multi_wakeup() is the one call made on it from another thread.
    CURLM* multi = nullptr;
    std::thread worker;
};

} // namespace

namespace rest_transport {

// With no flags set, libcurl guesses no scheme, so a text without one is no URL and gives nullopt.
std::optional<rest_calls::UrlParts> ParseUrl(const std::string& text)
{
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
    // A part the URL lacks gives nullopt, so the tests below ask whether it is present. libcurl
    // allocates the string, which is copied and then released with curl_free().
    auto part = [&](CURLUPart which) -> std::optional<std::string> {
        char* value = nullptr;
        if (curl_url_get(url.get(), which, &value, 0) != CURLUE_OK || !value) return std::nullopt;
        std::string copy(value);
        curl_free(value);
        return copy;
    };
    return rest_calls::UrlParts{part(CURLUPART_SCHEME).value_or(""), part(CURLUPART_HOST).value_or(""),
                                part(CURLUPART_USER) || part(CURLUPART_PASSWORD),
                                part(CURLUPART_QUERY) || part(CURLUPART_FRAGMENT)};
}

std::unique_ptr<RestTransport> MakePlatformTransport() { return std::make_unique<CurlTransport>(); }

} // namespace rest_transport

} // namespace engine
