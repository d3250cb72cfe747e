// The REST client over a transport the test scripts: what it sends, in what
// order, and what each outcome becomes, without a server. The transports
// also hold the client to its side of their contract: one request at a
// time, nothing sent after Shutdown().

#include "engine/cloud/RestCloudStore.h"
#include "engine/cloud/RestTransport.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using engine::CloudError;
using engine::CloudErrorKind;
using engine::CloudObject;
using engine::CloudResult;
using engine::MainThreadQueue;
using engine::RestCloudStore;
using engine::RestCloudStoreDef;
using engine::RestFailure;
using engine::RestOutcome;
using engine::RestRequest;
using engine::RestTransport;

// Has no slash at the end, unlike the address in Def(). The expected URLs are built from this one,
// so the client must not end up with two slashes.
constexpr const char* kBase = "http://127.0.0.1:1337/parse";
// A text distinctive enough to search for in every message and log line.
constexpr const char* kKey = "k3y-that-must-never-show";

// Uses unusual numbers for the limits, so the tests can recognise them in each request and in the
// message about an answer that is too long.
RestCloudStoreDef Def()
{
    RestCloudStoreDef def;
    def.baseUrl = std::string(kBase) + "/";
    def.connectTimeout = std::chrono::milliseconds(700);
    def.totalTimeout = std::chrono::milliseconds(900);
    def.maxAnswerBytes = 1234;
    return def;
}

// Requests wait until the test ends them, on the test's thread.
class ScriptedTransport final : public RestTransport {
public:
    // Kept outside the transport because the store takes the transport over. Through the shared
    // pointer the test can still see what was sent and end it.
    struct State {
        std::vector<RestRequest> sent;
        // Holds a value exactly while a request is out: the callback that will end it.
        std::optional<Done> outstanding;
        bool shutDown = false;
    };

    explicit ScriptedTransport(std::shared_ptr<State> state) : state(std::move(state)) {}

    // Only records the request and keeps its callback, so nothing is answered from inside Send().
    // The two expectations are the client's side of the contract.
    void Send(RestRequest request, Done done) override
    {
        EXPECT_FALSE(state->outstanding) << "a second request before the first ended: " << request.url;
        EXPECT_FALSE(state->shutDown) << "a request after Shutdown(): " << request.url;
        state->sent.push_back(std::move(request));
        state->outstanding = std::move(done);
    }
    void Shutdown() override
    {
        // Set before the request is ended, so a client that reacted to the cancellation by sending
        // its next call would fail the check in Send().
        state->shutDown = true;
        if (state->outstanding) End(*state, RestOutcome::Failed(RestFailure::Cancelled, "shut down"));
    }

    // Ends the request out; the client may send its next from inside.
    static void End(State& state, RestOutcome outcome)
    {
        // A failed assertion returns from here, so the missing callback isn't called.
        ASSERT_TRUE(state.outstanding) << "no request out";
        // The slot is emptied before the callback runs, because the callback may lead straight
        // back into Send(), which expects it empty and fills it again. Moving the value out isn't
        // enough: the optional would still count as full.
        Done done = std::move(*state.outstanding);
        state.outstanding.reset();
        done(std::move(outcome));
    }

private:
    std::shared_ptr<State> state;
};

// Members are destroyed in reverse order, so the store goes before the queue it was given.
class RestCloudStoreTest : public ::testing::Test {
protected:
    MainThreadQueue queue;
    std::shared_ptr<ScriptedTransport::State> transport = std::make_shared<ScriptedTransport::State>();
    RestCloudStore store{Def(), std::make_unique<ScriptedTransport>(transport), queue};

    // A test that needs an uninitialised store builds its own.
    void SetUp() override { store.Initialize("test-app", kKey); }

    // Ends the request that is out. The caller's callback still waits for queue.Drain().
    void Answer(long status, std::string body) { ScriptedTransport::End(*transport, RestOutcome::Answered(status, std::move(body))); }
    void Fail(RestOutcome outcome) { ScriptedTransport::End(*transport, std::move(outcome)); }

    // The variable is captured by reference and has to live until the drain. It stays empty until
    // the callback has run, so a test can tell "no answer yet" from an error.
    void Count(std::optional<CloudResult<int>>& into)
    {
        store.Query("MyData").WhereEqualTo("adid", "a").CountAsync([&](CloudResult<int> r) { into.emplace(std::move(r)); });
    }
};

// Returns the first exact match. The placeholder lets a test compare a header that should be
// absent in the same way as one that should be there.
std::string Header(const RestRequest& request, const std::string& name)
{
    for (const auto& [n, v] : request.headers)
        if (n == name) return v;
    return "(none)";
}

// Makes four different calls at once, then answers them one by one without draining, to separate
// the order of sending from the moment of delivery.
TEST_F(RestCloudStoreTest, CallsLeaveOneAtATimeInTheOrderMadeAndAnswerOnTheMainThreadsDrain)
{
    std::vector<std::string> order;
    store.Query("MyData").WhereEqualTo("adid", "a").CountAsync([&](CloudResult<int> r) {
        ASSERT_TRUE(r) << r.Error().message;
        EXPECT_EQ(r.Value(), 3);
        order.push_back("count");
    });
    store.Query("MyData").WhereEqualTo("adid", "a").FirstAsync([&](CloudResult<CloudObject> r) {
        ASSERT_TRUE(r) << r.Error().message;
        EXPECT_EQ(r.Value().Id(), "Obj1234567");
        EXPECT_EQ(r.Value().Get("data"), "d");
        order.push_back("first");
    });
    // Has no id, so saving it creates an object with POST. The object below starts with an id and
    // is updated with PUT.
    CloudObject created = CloudObject::New("MyData");
    created.Set("adid", "a");
    store.SaveAsync(created, [&](CloudResult<void> r) {
        ASSERT_TRUE(r) << r.Error().message;
        // The id is set before the callback sees the object.
        EXPECT_EQ(created.Id(), "New1234567");
        order.push_back("create");
    });
    CloudObject kept = CloudObject::WithId("MyData", "Old1234567");
    kept.Set("data", "x");
    store.SaveAsync(kept, [&](CloudResult<void> r) {
        ASSERT_TRUE(r) << r.Error().message;
        order.push_back("update");
    });

    // Only the first is out, and nothing answers inside the calls.
    ASSERT_EQ(transport->sent.size(), 1u);
    queue.Drain();
    EXPECT_TRUE(order.empty());

    // Ending the count makes the client send the next request from inside the transport's
    // callback, while the count's result goes to the queue.
    Answer(200, R"({"results":[],"count":3})");
    ASSERT_EQ(transport->sent.size(), 2u) << "the next call leaves when the one before ends";
    EXPECT_TRUE(order.empty()) << "a result ran on the transport's side";
    // Three more answers without a drain between them: sending the next call depends on the
    // previous one ending, not on its result being delivered.
    Answer(200, R"({"results":[{"objectId":"Obj1234567","data":"d"}]})");
    Answer(201, R"({"objectId":"New1234567","createdAt":"2026-01-01T00:00:00.000Z"})");
    Answer(200, R"({"updatedAt":"2026-01-01T00:00:01.000Z"})");
    EXPECT_TRUE(order.empty());
    queue.Drain();
    EXPECT_EQ(order, (std::vector<std::string>{"count", "first", "create", "update"}));

    const auto& sent = transport->sent;
    ASSERT_EQ(sent.size(), 4u);
    // The percent-encoded form of {"adid":"a"}.
    const std::string where = "/classes/MyData?where=%7B%22adid%22%3A%22a%22%7D";
    // A count needs no objects, so the limit is 0. The query for the first object below asks for
    // one, and sorts by id after creation time so that equal times still give a fixed choice.
    EXPECT_EQ(sent[0].url, kBase + where + "&count=1&limit=0");
    EXPECT_EQ(sent[1].url, kBase + where + "&order=createdAt,objectId&limit=1");
    EXPECT_EQ(std::string(sent[2].method) + " " + sent[2].url, std::string("POST ") + kBase + "/classes/MyData");
    EXPECT_EQ(sent[2].body, R"({"adid":"a"})");
    EXPECT_EQ(std::string(sent[3].method) + " " + sent[3].url, std::string("PUT ") + kBase + "/classes/MyData/Old1234567");
    // Only the field that was set is in the body; the id travels in the URL.
    EXPECT_EQ(sent[3].body, R"({"data":"x"})");
    for (const RestRequest& request : sent) {
        SCOPED_TRACE(request.url);
        // GET requests carry no body and therefore no content type, while POST and PUT have both.
        EXPECT_EQ(request.hasBody, std::string(request.method) != "GET");
        EXPECT_EQ(Header(request, "X-Parse-Application-Id"), "test-app");
        EXPECT_EQ(Header(request, "X-Parse-REST-API-Key"), kKey);
        EXPECT_EQ(Header(request, "Content-Type"), request.hasBody ? "application/json" : "(none)");
        EXPECT_EQ(request.connectTimeout, std::chrono::milliseconds(700));
        EXPECT_EQ(request.totalTimeout, std::chrono::milliseconds(900));
        EXPECT_EQ(request.maxAnswerBytes, 1234u);
    }
}

// Runs the same count against each way a transport can fail. The message must name the call, the
// request and the cause, with the key masked wherever it came from.
TEST_F(RestCloudStoreTest, TransportFailuresNameTheCallAndTheCauseAndNeverTheKey)
{
    struct Case {
        const char* name;
        RestOutcome outcome;
        CloudErrorKind kind;
        const char* message;
    };
    // Puts the key in the middle of the detail and a control character at its end. The key must
    // come out as ***, and the control character must not come out at all.
    const std::string echoed = std::string("connect to 127.0.0.1 port 1337 with ") + kKey + " failed\n\x01";
    // Some causes are worded by the client instead of the transport: an empty text becomes "the
    // request failed", and an answer that is too long is described by the limit of 1234 bytes from
    // Def().
    const Case cases[] = {
        {"refused, the detail echoing the key",
         RestOutcome::Failed(RestFailure::Unreachable, "Couldn't connect to server", echoed), CloudErrorKind::Unreachable,
         "RestCloudStore::CountAsync(): GET /classes/MyData: Couldn't connect to server (connect to 127.0.0.1 port 1337 "
         "with *** failed"},
        {"failed without words", RestOutcome::Failed(RestFailure::Unreachable, ""), CloudErrorKind::Unreachable,
         "RestCloudStore::CountAsync(): GET /classes/MyData: the request failed"},
        {"timed out", RestOutcome::Failed(RestFailure::TimedOut, "no answer within 900 ms"), CloudErrorKind::Timeout,
         "RestCloudStore::CountAsync(): GET /classes/MyData: no answer within 900 ms"},
        {"closed early", RestOutcome::Failed(RestFailure::BrokenAnswer, "Server returned nothing (no headers, no data)"),
         CloudErrorKind::BadResponse, "GET /classes/MyData: Server returned nothing (no headers, no data)"},
        {"too long", RestOutcome::Failed(RestFailure::AnswerTooLong, "Failure writing output to destination"),
         CloudErrorKind::BadResponse, "GET /classes/MyData: the answer is longer than 1234 bytes"},
        {"redirected", RestOutcome::Failed(RestFailure::Redirected, ""), CloudErrorKind::HttpError,
         "GET /classes/MyData: the server answered with a redirect, which is not followed"},
    };

    // Opened before the loop, so the check after it covers the log lines of all the cases
    // together.
    engine::log::Capture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<CloudResult<int>> result;
        Count(result);
        Fail(c.outcome);
        queue.Drain();
        ASSERT_TRUE(result);
        ASSERT_FALSE(*result);
        const CloudError& error = result->Error();
        EXPECT_EQ(error.kind, c.kind) << engine::CloudErrorKindName(error.kind);
        // No answer was taken, so there is no status to report. That includes the redirect,
        // although its kind is HttpError.
        EXPECT_EQ(error.httpStatus, 0);
        EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
        EXPECT_EQ(error.message.find(kKey), std::string::npos) << error.message;
        EXPECT_EQ(error.message.find('\x01'), std::string::npos) << error.message;
        // Failures are logged as they are delivered.
        EXPECT_TRUE(log.Contains(error.message));
    }
    for (const std::string& line : log.Lines()) EXPECT_EQ(line.find(kKey), std::string::npos) << line;
}

// Here the server does answer, but with something the client can't accept. Status 200 alone
// doesn't make a success: the body has to fit the call that was made.
TEST_F(RestCloudStoreTest, AnswersThatBreakTheProtocolAreErrorsAndLeaveTheObjectAsItWas)
{
    // Chooses the call under test, and with it what the answer must contain: a count, a list of
    // results, a new id or an update.
    enum class Op { Count, First, Create, Update };
    struct Case {
        const char* name;
        Op op;
        long status;
        const char* body;
        CloudErrorKind kind;
        const char* messagePart;
    };
    // An id becomes part of a URL path when the object is saved, so "../x" is refused although the
    // JSON around it is well formed.
    const Case cases[] = {
        {"count in HTML", Op::Count, 200, "<html>ok</html>", CloudErrorKind::BadResponse, "not a JSON object"},
        {"count as text", Op::Count, 200, R"({"results":[],"count":"1"})", CloudErrorKind::BadResponse, "\"count\""},
        {"truncated results", Op::First, 200, R"({"results":[{"objectId":"Obj1234567")", CloudErrorKind::BadResponse,
         "not a JSON object"},
        {"no match", Op::First, 200, R"({"results":[]})", CloudErrorKind::NotFound, "no object matches"},
        {"hostile id", Op::First, 200, R"({"results":[{"objectId":"../x"}]})", CloudErrorKind::BadResponse, "objectId"},
        {"created without id", Op::Create, 201, R"({"createdAt":"2026-01-01T00:00:00.000Z"})", CloudErrorKind::BadResponse,
         "objectId"},
        {"key refused", Op::Create, 403, R"({"error":"unauthorized"})", CloudErrorKind::Unauthorized, "unauthorized"},
        {"lost object", Op::Update, 404, R"({"code":101,"error":"Object not found."})", CloudErrorKind::NotFound,
         "code 101: Object not found."},
        {"server error echoing the key", Op::Update, 500, R"({"code":1,"error":"bad k3y-that-must-never-show"})",
         CloudErrorKind::ServerError, "bad ***"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<CloudError> error;
        bool succeeded = false;
        // Every case gets an object, so the last check can run for all of them. Only the update
        // starts with an id.
        CloudObject object = c.op == Op::Update ? CloudObject::WithId("MyData", "Old1234567") : CloudObject::New("MyData");
        object.Set("adid", "a");
        // Generic, because the three kinds of call deliver results of different types. It uses
        // just the success test and Error(), which they share.
        auto took = [&](const auto& r) {
            if (r) succeeded = true;
            else error = r.Error();
        };
        switch (c.op) {
        case Op::Count: store.Query("MyData").WhereEqualTo("adid", "a").CountAsync(took); break;
        case Op::First: store.Query("MyData").WhereEqualTo("adid", "a").FirstAsync(took); break;
        // Both go through SaveAsync(); the presence of an id decides between them.
        case Op::Create:
        case Op::Update: store.SaveAsync(object, took); break;
        }
        Answer(c.status, c.body);
        queue.Drain();
        // If no error came, the text says whether the call passed as a success or its callback
        // didn't run.
        ASSERT_TRUE(error) << (succeeded ? "taken as a success" : "no callback");
        EXPECT_EQ(error->kind, c.kind) << error->message;
        // The status is kept even when it was 200 and the body was at fault.
        EXPECT_EQ(error->httpStatus, c.status) << error->message;
        EXPECT_NE(error->message.find(c.messagePart), std::string::npos) << error->message;
        EXPECT_EQ(error->message.find(kKey), std::string::npos) << error->message;
        // A failed create must not leave an id behind, as the next save would then be sent as an
        // update. A failed update keeps the one it had.
        EXPECT_EQ(object.Id(), c.op == Op::Update ? "Old1234567" : "");
    }
}

// Both mistakes are known at the time of the call, yet the callback must wait for the drain like
// any other result.
TEST_F(RestCloudStoreTest, RefusalsBeforeSendingSendNothingAndStillAnswerAtTheDrain)
{
    // A queue and transport of its own keep this store's results and requests apart from the
    // fixture's.
    MainThreadQueue otherQueue;
    auto otherState = std::make_shared<ScriptedTransport::State>();
    RestCloudStore uninitialised(Def(), std::make_unique<ScriptedTransport>(otherState), otherQueue);
    std::optional<CloudResult<int>> notReady;
    uninitialised.Query("MyData").WhereEqualTo("adid", "a").CountAsync([&](CloudResult<int> r) { notReady.emplace(std::move(r)); });

    std::optional<CloudResult<void>> badId;
    // Placed in the URL unchecked, this id would point outside the class's path, so it must be
    // refused before anything is sent.
    store.SaveAsync(CloudObject::WithId("MyData", "../../etc"), [&](CloudResult<void> r) { badId.emplace(std::move(r)); });

    EXPECT_FALSE(notReady);
    EXPECT_FALSE(badId);
    otherQueue.Drain();
    queue.Drain();
    ASSERT_TRUE(notReady && badId);
    EXPECT_EQ(notReady->Error().kind, CloudErrorKind::NotInitialised);
    EXPECT_EQ(badId->Error().kind, CloudErrorKind::InvalidArgument);
    EXPECT_TRUE(otherState->sent.empty());
    EXPECT_TRUE(transport->sent.empty());

    // A refusal holds nothing up: the next call goes out.
    std::optional<CloudResult<int>> counted;
    Count(counted);
    EXPECT_EQ(transport->sent.size(), 1u);
}

// Catches calls at three stages when the store shuts down. None of their callbacks may run,
// whether the result was ready or not.
TEST_F(RestCloudStoreTest, ShutdownDropsEveryCallbackAndSendsNothingMore)
{
    int calls = 0;
    auto count = [&](CloudResult<int>) { ++calls; };
    // One answered but not yet delivered, one out, one waiting.
    store.Query("MyData").WhereEqualTo("adid", "a").CountAsync(count);
    store.Query("MyData").WhereEqualTo("adid", "b").CountAsync(count);
    store.Query("MyData").WhereEqualTo("adid", "c").CountAsync(count);
    // Puts the first result in the queue and sends the second request, while the third waits
    // behind it: two sent in all.
    Answer(200, R"({"results":[],"count":1})");
    ASSERT_EQ(transport->sent.size(), 2u);

    store.Shutdown();
    EXPECT_TRUE(transport->shutDown);
    EXPECT_FALSE(transport->outstanding) << "the request out was not ended";
    // Calls made after the shutdown are dropped without a callback, and a second Shutdown() must
    // change nothing.
    store.Query("MyData").WhereEqualTo("adid", "d").CountAsync(count);
    store.SaveAsync(CloudObject::New("MyData"), [&](CloudResult<void>) { ++calls; });
    store.Shutdown();
    // The first result was queued before the shutdown, so this drain would deliver it if the store
    // had not disowned it.
    queue.Drain();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(transport->sent.size(), 2u);
}

// Answers every request from a thread of its own, as the desktop's worker
// does, after a pause the test picks.
class ThreadedTransport final : public RestTransport {
public:
    // The thread starts in the initialiser list. Because worker is the last member declared, the
    // mutex, the condition and the flags it uses exist by then.
    explicit ThreadedTransport(std::chrono::microseconds pause) : pause(pause), worker([this] { Run(); }) {}
    // Destroying a thread that is still joinable ends the program, so the worker is joined here
    // even if nobody called Shutdown().
    ~ThreadedTransport() override { Shutdown(); }

    void Send(RestRequest request, Done done) override
    {
        std::lock_guard lock(mutex);
        // A job counts as out both while it waits in next and while Run() pauses over it.
        EXPECT_FALSE(next || busy) << "a second request before the first ended";
        EXPECT_FALSE(stopping) << "a request after Shutdown()";
        next.emplace(Job{std::move(request), std::move(done)});
        wake.notify_one();
    }
    void Shutdown() override
    {
        {
            // The lock must be released before the join, since the worker needs the mutex to see
            // the flag and leave.
            std::lock_guard lock(mutex);
            stopping = true;
            wake.notify_one();
        }
        // After the first call the thread is no longer joinable, so calling again does nothing.
        if (worker.joinable()) worker.join();
    }

private:
    struct Job {
        RestRequest request;
        Done done;
    };
    // Takes one job at a time and ends each one it took, even during a shutdown. It leaves only
    // when no job is waiting.
    void Run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || next; });
            // The wait ended without a job, so it was the shutdown that woke it.
            if (!next) return;
            Job job = std::move(*next);
            next.reset();
            busy = true;
            // A pause the shutdown cuts short, as a transfer in flight.
            const bool cut = wake.wait_for(lock, pause, [&] { return stopping; });
            // Both the flag and the lock are given up before the callback runs, because the client
            // may call Send() from inside it on this same thread. Holding the mutex would block
            // the thread on itself.
            busy = false;
            lock.unlock();
            const std::string method = job.request.method;
            if (cut) job.done(RestOutcome::Failed(RestFailure::Cancelled, "shut down"));
            else if (method == "POST") job.done(RestOutcome::Answered(201, R"({"objectId":"New1234567"})"));
            else if (method == "PUT") job.done(RestOutcome::Answered(200, "{}"));
            else job.done(RestOutcome::Answered(200, R"({"results":[{"objectId":"Obj1234567"}],"count":7})"));
            // The wait at the top of the loop needs the lock held.
            lock.lock();
        }
    }

    const std::chrono::microseconds pause;
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<Job> next;
    bool busy = false;
    bool stopping = false;
    std::thread worker;
};

// Shared by every copy of one callback: notes the thread on which the last
// copy went away.
class Witness {
public:
    // Collects the thread ids. The lock is needed because a last copy could go away on either
    // thread.
    struct Book {
        std::mutex mutex;
        std::vector<std::thread::id> threads;
    };
    explicit Witness(std::shared_ptr<Book> book) : book(std::move(book)) {}
    // Without copies, each Witness writes exactly one entry. The callbacks share it through a
    // shared pointer.
    Witness(const Witness&) = delete;
    Witness& operator=(const Witness&) = delete;
    // Runs on whichever thread lets go of the last reference, which is the one to be recorded.
    ~Witness()
    {
        std::lock_guard lock(book->mutex);
        book->threads.push_back(std::this_thread::get_id());
    }

private:
    std::shared_ptr<Book> book;
};

// Runs 30 calls against a transport with its own thread, once to the end and once with a shutdown
// in between. Both the calls to the callbacks and the destruction of what they captured must
// happen on the main thread.
TEST(RestCloudStoreThreads, ResultsAndTheirCallbacksStayOnTheMainThreadWhateverThreadAnswers)
{
    const std::thread::id mainThread = std::this_thread::get_id();
    for (bool shutDownMidway : {false, true}) {
        SCOPED_TRACE(shutDownMidway ? "shut down with calls out" : "all answered");
        // Lives outside the inner block, as it is read after the store and the queue are gone.
        auto book = std::make_shared<Witness::Book>();
        std::vector<int> delivered;
        {
            MainThreadQueue queue;
            // With 20 ms a request, 30 calls take about 600 ms, so a shutdown after two results
            // finds many still waiting. The other round pauses just 50 microseconds to finish
            // quickly.
            RestCloudStore store(Def(), std::make_unique<ThreadedTransport>(std::chrono::microseconds(shutDownMidway ? 20000 : 50)),
                                 queue);
            store.Initialize("test-app", kKey);
            constexpr int calls = 30;
            std::vector<CloudObject> objects;
            for (int i = 0; i < calls; ++i) {
                // Each callback gets its own witness, and all copies of that callback share it.
                auto note = [&, i, witness = std::make_shared<Witness>(book)](bool ok) {
                    EXPECT_EQ(std::this_thread::get_id(), mainThread);
                    EXPECT_TRUE(ok) << i;
                    delivered.push_back(i);
                };
                auto query = store.Query("MyData").WhereEqualTo("adid", std::to_string(i));
                // The three kinds of call take turns by i % 3, so they mix in one line of waiting
                // requests.
                if (i % 3 == 0) query.CountAsync([note](CloudResult<int> r) mutable { note(r && r.Value() == 7); });
                else if (i % 3 == 1) query.FirstAsync([note](CloudResult<CloudObject> r) mutable { note(r && r.Value().Id() == "Obj1234567"); });
                else {
                    objects.push_back(CloudObject::New("MyData"));
                    // The callback holds a copy of the object made before the save, and the new id
                    // must show in that copy too.
                    store.SaveAsync(objects.back(), [note, object = objects.back()](CloudResult<void> r) mutable {
                        note(r && object.Id() == "New1234567");
                    });
                }
            }
            // A result that never comes makes the test fail after 30 seconds instead of hanging.
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            const std::size_t want = shutDownMidway ? 2 : calls;
            while (delivered.size() < want && std::chrono::steady_clock::now() < limit) {
                queue.Drain();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            ASSERT_GE(delivered.size(), want);
            if (shutDownMidway) {
                store.Shutdown();
                // Taken after the shutdown, so anything the next drain delivers shows as a
                // difference.
                const std::size_t before = delivered.size();
                queue.Drain();
                EXPECT_EQ(delivered.size(), before) << "a callback ran after Shutdown()";
                // Makes sure the shutdown really came midway; with all 30 delivered this round
                // would prove nothing.
                EXPECT_LT(delivered.size(), static_cast<std::size_t>(calls));
            }
            queue.Drain();
        }
        // The calls were numbered in the order made, so entry i must be i. After a shutdown the
        // list is shorter but must still have no gaps.
        for (std::size_t i = 0; i < delivered.size(); ++i) EXPECT_EQ(delivered[i], static_cast<int>(i));
        // Every callback's state went away with its last copy on this thread.
        std::lock_guard lock(book->mutex);
        // Thirty in both rounds: callbacks dropped by the shutdown must be destroyed as well, not
        // only those that ran.
        EXPECT_EQ(book->threads.size(), 30u);
        for (const std::thread::id& thread : book->threads) EXPECT_EQ(thread, mainThread);
    }
}

} // namespace
