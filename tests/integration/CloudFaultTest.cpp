// The REST client against a server that misbehaves in every way we know of.
// Whatever the fault, the caller gets one callback, on the main thread, with
// an error that names the call and the cause and never the key.

#include "CloudTestSupport.h"
#include "FaultyHttpServer.h"

#include "engine/cloud/RestCloudStore.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <thread>

namespace {

using dgtest::Await;
using dgtest::FaultyHttpServer;
using engine::CloudErrorKind;
using engine::CloudObject;
using engine::CloudResult;
using engine::RestCloudStore;
using engine::RestCloudStoreDef;
using Behaviour = FaultyHttpServer::Behaviour;
using Reply = FaultyHttpServer::Reply;

constexpr const char* testKey = "k3y-that-must-never-show";

enum class Op { Count, First, Create, Update };

const char* OpName(Op op)
{
    switch (op) {
    case Op::Count: return "count";
    case Op::First: return "first";
    case Op::Create: return "create";
    case Op::Update: return "update";
    }
    return "?";
}

RestCloudStoreDef Def(const std::string& url)
{
    RestCloudStoreDef def;
    def.baseUrl = url;
    def.connectTimeout = std::chrono::milliseconds(2000);
    // Short, so that the faults that hang end soon; the limit itself is the
    // thing tested.
    def.totalTimeout = std::chrono::milliseconds(800);
    return def;
}

// Runs one operation and gives back its outcome as a void result.
CloudResult<void> RunOp(engine::CloudStore& store, engine::MainThreadQueue& queue, Op op)
{
    switch (op) {
    case Op::Count: {
        CloudResult<int> r = Await<int>(queue, [&](auto done) { store.Query("MyData").WhereEqualTo("adid", "a").CountAsync(done); });
        if (!r) return r.Error();
        return {};
    }
    case Op::First: {
        CloudResult<CloudObject> r =
            Await<CloudObject>(queue, [&](auto done) { store.Query("MyData").WhereEqualTo("adid", "a").FirstAsync(done); });
        if (!r) return r.Error();
        return {};
    }
    case Op::Create:
    case Op::Update: {
        CloudObject object = op == Op::Create ? CloudObject::New("MyData") : CloudObject::WithId("MyData", "Abc123XYZ0");
        object.Set("adid", "a");
        object.Set("data", "{}");
        return Await<void>(queue, [&](auto done) { store.SaveAsync(object, done); });
    }
    }
    return {};
}

Reply Json(int status, std::string body)
{
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

Reply Html(int status)
{
    Reply reply;
    reply.status = status;
    reply.contentType = "text/html";
    reply.body = "<!DOCTYPE html><html><body><pre>Cannot GET /wrong/classes/MyData</pre></body></html>";
    return reply;
}

Reply Doing(Behaviour behaviour, std::string body = "{\"results\":[],\"count\":0}")
{
    Reply reply;
    reply.behaviour = behaviour;
    reply.body = std::move(body);
    return reply;
}

struct FaultCase {
    const char* name;
    Reply reply;
    Op op;
    CloudErrorKind kind;
    int httpStatus; // -1: not checked
    const char* messagePart;
};

TEST(CloudRestFaults, EachFaultEndsWithOneClearErrorAndABoundedWait)
{
    const std::string bigBody(5u << 20, ' ');
    const FaultCase cases[] = {
        {"never answers", Doing(Behaviour::NeverAnswer), Op::Count, CloudErrorKind::Timeout, 0, "imeout"},
        {"slow drip", Doing(Behaviour::Drip), Op::First, CloudErrorKind::Timeout, 0, "imeout"},
        {"closes at once", Doing(Behaviour::CloseAtOnce), Op::Create, CloudErrorKind::BadResponse, 0, "POST /classes/MyData"},
        {"closes mid-body", Doing(Behaviour::CloseMidBody), Op::Count, CloudErrorKind::BadResponse, 0, "GET /classes/MyData"},
        {"401", Json(401, R"({"error":"unauthorized"})"), Op::Count, CloudErrorKind::Unauthorized, 401, "unauthorized"},
        {"403 without content type", [] { Reply r = Json(403, R"({"error":"unauthorized"})"); r.contentType.clear(); return r; }(),
         Op::Create, CloudErrorKind::Unauthorized, 403, "unauthorized"},
        {"404 lost object", Json(404, R"({"code":101,"error":"Object not found."})"), Op::Update, CloudErrorKind::NotFound, 404,
         "code 101: Object not found."},
        {"404 HTML page", Html(404), Op::Count, CloudErrorKind::HttpError, 404, "no API at this address"},
        {"500 code and message", Json(500, R"({"code":1,"message":"Internal server error."})"), Op::Update,
         CloudErrorKind::ServerError, 500, "Internal server error."},
        {"502 HTML page", Html(502), Op::First, CloudErrorKind::ServerError, 502, "not JSON"},
        {"400 with the key echoed", Json(400, std::string(R"({"code":141,"error":"bad key )") + testKey + "\"}"), Op::Count,
         CloudErrorKind::HttpError, 400, "bad key ***"},
        {"redirect is not followed", [] { Reply r = Html(302); r.extraHeaders = {"Location: http://127.0.0.1:9/x"}; return r; }(),
         Op::Count, CloudErrorKind::HttpError, 302, "HTTP 302"},
        {"malformed JSON", Json(200, R"({"results":[{"objectId":"abc")"), Op::First, CloudErrorKind::BadResponse, 200, "not a JSON object"},
        {"HTML with 200", Html(200), Op::Count, CloudErrorKind::BadResponse, 200, "not a JSON object"},
        {"JSON that is not an object", Json(200, "[1,2]"), Op::Update, CloudErrorKind::BadResponse, 200, "not a JSON object"},
        {"count missing", Json(200, R"({"results":[]})"), Op::Count, CloudErrorKind::BadResponse, 200, "\"count\""},
        {"count negative", Json(200, R"({"results":[],"count":-1})"), Op::Count, CloudErrorKind::BadResponse, 200, "\"count\""},
        {"count as text", Json(200, R"({"results":[],"count":"1"})"), Op::Count, CloudErrorKind::BadResponse, 200, "\"count\""},
        {"count with a fraction", Json(200, R"({"results":[],"count":1.5})"), Op::Count, CloudErrorKind::BadResponse, 200, "\"count\""},
        {"count too large", Json(200, R"({"results":[],"count":1e300})"), Op::Count, CloudErrorKind::BadResponse, 200, "\"count\""},
        {"count past 32 bits", Json(200, R"({"results":[],"count":4294967297})"), Op::Count, CloudErrorKind::BadResponse, 200, "\"count\""},
        {"results missing", Json(200, R"({"count":1})"), Op::First, CloudErrorKind::BadResponse, 200, "\"results\""},
        {"results not an array", Json(200, R"({"results":{"objectId":"abc"}})"), Op::First, CloudErrorKind::BadResponse, 200, "\"results\""},
        {"no match", Json(200, R"({"results":[]})"), Op::First, CloudErrorKind::NotFound, 200, "no object matches"},
        {"result not an object", Json(200, R"({"results":["abc"]})"), Op::First, CloudErrorKind::BadResponse, 200, "not an object"},
        {"objectId a number", Json(200, R"({"results":[{"objectId":12}]})"), Op::First, CloudErrorKind::BadResponse, 200, "objectId"},
        {"objectId a path", Json(200, R"({"results":[{"objectId":"../../x"}]})"), Op::First, CloudErrorKind::BadResponse, 200, "objectId"},
        {"created without objectId", Json(201, R"({"createdAt":"2026-01-01T00:00:00.000Z"})"), Op::Create,
         CloudErrorKind::BadResponse, 201, "objectId"},
        {"created with a hostile objectId", Json(201, R"({"objectId":"a/b?c"})"), Op::Create, CloudErrorKind::BadResponse, 201, "objectId"},
        {"answer too long", Json(200, bigBody), Op::Count, CloudErrorKind::BadResponse, 0, "longer than"},
    };

    engine::log::Capture log;
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        FaultyHttpServer server([&](const FaultyHttpServer::Request&) { return c.reply; });
        engine::MainThreadQueue queue;
        RestCloudStore store(Def(server.BaseUrl()), queue);
        store.Initialize("test-app", testKey);

        CloudResult<void> result = RunOp(store, queue, c.op);
        ASSERT_FALSE(result) << OpName(c.op);
        const engine::CloudError& error = result.Error();
        EXPECT_EQ(error.kind, c.kind) << engine::CloudErrorKindName(error.kind) << ": " << error.message;
        if (c.httpStatus >= 0) {
            EXPECT_EQ(error.httpStatus, c.httpStatus) << error.message;
        }
        EXPECT_NE(error.message.find(c.messagePart), std::string::npos) << error.message;
        EXPECT_EQ(error.message.rfind("RestCloudStore::", 0), 0u) << error.message;
        EXPECT_EQ(error.message.find(testKey), std::string::npos) << error.message;
    }
    for (const std::string& line : log.Lines()) EXPECT_EQ(line.find(testKey), std::string::npos) << line;
}

TEST(CloudRestFaults, RefusedConnectionIsUnreachable)
{
    engine::MainThreadQueue queue;
    RestCloudStore store(Def("http://127.0.0.1:" + std::to_string(FaultyHttpServer::ClosedPort()) + "/parse"), queue);
    store.Initialize("test-app", testKey);
    for (Op op : {Op::Count, Op::First, Op::Create, Op::Update}) {
        CloudResult<void> result = RunOp(store, queue, op);
        ASSERT_FALSE(result) << OpName(op);
        EXPECT_EQ(result.Error().kind, CloudErrorKind::Unreachable) << result.Error().message;
        EXPECT_EQ(result.Error().httpStatus, 0);
    }
}

TEST(CloudRestFaults, ObjectsKeepOnlyWellFormedStringFields)
{
    FaultyHttpServer server([](const FaultyHttpServer::Request&) {
        return Json(200, R"({"results":[{"objectId":"Obj1234567","createdAt":"2026-01-01T00:00:00.000Z",
            "updatedAt":"2026-01-02T00:00:00.000Z","ACL":{"*":{"read":true}},"adid":"device","data":null,
            "level":12,"nested":{"a":"b"},"$where":"x","list":["a"],"note":"kept"}],"count":1})");
    });
    engine::MainThreadQueue queue;
    RestCloudStore store(Def(server.BaseUrl()), queue);
    store.Initialize("test-app", testKey);
    CloudResult<CloudObject> found =
        Await<CloudObject>(queue, [&](auto done) { store.Query("MyData").WhereEqualTo("adid", "device").FirstAsync(done); });
    ASSERT_TRUE(found) << found.Error().message;
    const CloudObject& object = found.Value();
    EXPECT_EQ(object.Id(), "Obj1234567");
    EXPECT_EQ(object.ClassName(), "MyData");
    // "data":null means the field was removed: the object has no data.
    const std::map<std::string, std::string, std::less<>> expected{{"adid", "device"}, {"note", "kept"}};
    EXPECT_EQ(object.Fields(), expected);
}

TEST(CloudRestFaults, RequestsAreTheProtocolsAndKeepTheObjectIdOutOfBodies)
{
    FaultyHttpServer server([](const FaultyHttpServer::Request& request) {
        if (request.method == "POST") return Json(201, R"({"objectId":"New1234567","createdAt":"2026-01-01T00:00:00.000Z"})");
        if (request.method == "PUT") return Json(200, R"({"updatedAt":"2026-01-01T00:00:01.000Z"})");
        return Json(200, R"({"results":[],"count":0})");
    });
    engine::MainThreadQueue queue;
    RestCloudStore store(Def(server.BaseUrl() + "/"), queue);
    store.Initialize("test-app", testKey);

    const std::string adid = "dev \"1\" & {$ne:1}";
    ASSERT_TRUE(Await<int>(queue, [&](auto done) { store.Query("MyData").WhereEqualTo("adid", adid).CountAsync(done); }));
    Await<CloudObject>(queue, [&](auto done) { store.Query("MyData").WhereEqualTo("adid", adid).FirstAsync(done); });
    CloudObject object = CloudObject::New("MyData");
    object.Set("adid", adid);
    object.Set("data", std::string(100000, 'd'));
    ASSERT_TRUE(Await<void>(queue, [&](auto done) { store.SaveAsync(object, done); }));
    EXPECT_EQ(object.Id(), "New1234567");
    object.Set("data", "{\"YunId\":\"New1234567\"}");
    ASSERT_TRUE(Await<void>(queue, [&](auto done) { store.SaveAsync(object, done); }));

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    auto queryOf = [](const std::string& target) {
        std::map<std::string, std::string> params;
        const std::size_t q = target.find('?');
        std::string rest = q == std::string::npos ? "" : target.substr(q + 1);
        while (!rest.empty()) {
            const std::size_t amp = rest.find('&');
            const std::string pair = rest.substr(0, amp);
            const std::size_t eq = pair.find('=');
            std::string value = pair.substr(eq + 1), decoded;
            for (std::size_t i = 0; i < value.size(); ++i) {
                if (value[i] == '%' && i + 2 < value.size()) {
                    decoded += static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                } else {
                    decoded += value[i];
                }
            }
            params[pair.substr(0, eq)] = decoded;
            rest = amp == std::string::npos ? "" : rest.substr(amp + 1);
        }
        return params;
    };
    const nlohmann::json where = {{"adid", adid}};

    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target.substr(0, requests[0].target.find('?')), "/parse/classes/MyData");
    auto count = queryOf(requests[0].target);
    EXPECT_EQ(nlohmann::json::parse(count["where"]), where);
    EXPECT_EQ(count["count"], "1");
    EXPECT_EQ(count["limit"], "0");

    auto first = queryOf(requests[1].target);
    EXPECT_EQ(nlohmann::json::parse(first["where"]), where);
    EXPECT_EQ(first["order"], "createdAt,objectId");
    EXPECT_EQ(first["limit"], "1");

    EXPECT_EQ(requests[2].method, "POST");
    EXPECT_EQ(requests[2].target, "/parse/classes/MyData");
    EXPECT_EQ(requests[3].method, "PUT");
    EXPECT_EQ(requests[3].target, "/parse/classes/MyData/New1234567");
    const nlohmann::json update = nlohmann::json::parse(requests[3].body);
    EXPECT_EQ(update, (nlohmann::json{{"adid", adid}, {"data", "{\"YunId\":\"New1234567\"}"}}));

    for (const auto& request : requests) {
        EXPECT_EQ(request.headers.at("x-parse-application-id"), "test-app");
        EXPECT_EQ(request.headers.at("x-parse-rest-api-key"), testKey);
        EXPECT_EQ(request.headers.count("expect"), 0u) << request.method;
        if (request.method != "GET") {
            EXPECT_EQ(request.headers.at("content-type"), "application/json");
        }
    }
}

TEST(CloudRestFaults, ShutdownWhileARequestHangsReturnsAndDropsItsCallbacks)
{
    FaultyHttpServer server([](const FaultyHttpServer::Request&) { return Doing(Behaviour::NeverAnswer); });
    for (bool byDestructor : {false, true}) {
        SCOPED_TRACE(byDestructor ? "destructor" : "Shutdown()");
        engine::MainThreadQueue queue;
        RestCloudStoreDef def = Def(server.BaseUrl());
        // Far beyond the test's own time limit: returning at all shows the
        // request in flight was abandoned rather than waited out.
        def.totalTimeout = std::chrono::minutes(30);
        auto store = std::make_unique<RestCloudStore>(def, queue);
        store->Initialize("test-app", testKey);

        const std::size_t before = server.RequestCount();
        int calls = 0;
        CloudObject object = CloudObject::New("MyData");
        object.Set("adid", "a");
        store->SaveAsync(object, [&](CloudResult<void>) { ++calls; });
        store->Query("MyData").WhereEqualTo("adid", "a").CountAsync([&](CloudResult<int>) { ++calls; });
        ASSERT_TRUE(dgtest::PumpUntil(queue, [&] { return server.RequestCount() > before; }));

        if (byDestructor) store.reset();
        else store->Shutdown();
        queue.Drain();
        EXPECT_EQ(calls, 0);
        EXPECT_TRUE(object.IsNew());
    }
}

TEST(CloudRestFaults, CertificatesAreChecked)
{
    struct Case {
        const char* name;
        bool tls;
    };
    // A self-signed certificate for the right address; and https to a
    // server that speaks plain http.
    for (const Case& c : {Case{"self-signed", true}, Case{"not TLS at all", false}}) {
        SCOPED_TRACE(c.name);
        FaultyHttpServer server([](const FaultyHttpServer::Request&) { return Json(200, R"({"results":[],"count":0})"); },
                                c.tls);
        std::string url = server.BaseUrl();
        if (!c.tls) url.replace(0, 4, "https");
        engine::MainThreadQueue queue;
        // The refusal must come from the handshake, however slowly a busy
        // machine under a sanitizer gets through it: no time limit may
        // answer first (the test waits 30 s for the callback).
        RestCloudStoreDef def = Def(url);
        def.connectTimeout = std::chrono::seconds(20);
        def.totalTimeout = std::chrono::seconds(20);
        RestCloudStore store(def, queue);
        store.Initialize("test-app", testKey);
        CloudResult<void> result = RunOp(store, queue, Op::Count);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.Error().kind, CloudErrorKind::Unreachable) << result.Error().message;
        if (c.tls) {
            EXPECT_NE(result.Error().message.find("certificate"), std::string::npos) << result.Error().message;
        }
        EXPECT_EQ(server.RequestCount(), 0u);
    }
}

TEST(CloudRestFaults, ServerUrlsThatWouldExposeTheKeyAreRefused)
{
    struct Case {
        const char* url;
        bool allowInsecureHttp;
        bool accepted;
    };
    const Case cases[] = {
        {"https://198.51.100.7/parse", false, true},
        {"http://127.0.0.1:1337/parse", false, true},
        {"http://127.8.9.10:1337/parse", false, true},
        {"http://localhost:1337/parse/", false, true},
        {"http://[::1]:1337/parse", false, true},
        {"http://198.51.100.7/parse", false, false},
        {"http://198.51.100.7/parse", true, true},
        {"http://localhost.198.51.100.7.nip/parse", false, false},
        {"https://user:secret-pass@198.51.100.7/parse", false, false},
        {"https://198.51.100.7/parse?key=1", false, false},
        {"ftp://127.0.0.1/parse", false, false},
        {"file:///etc/passwd", false, false},
        {"127.0.0.1:1337/parse", false, false},
        {"", false, false},
    };
    engine::MainThreadQueue queue;
    for (const Case& c : cases) {
        RestCloudStoreDef def;
        def.baseUrl = c.url;
        def.allowInsecureHttp = c.allowInsecureHttp;
        if (c.accepted) {
            EXPECT_NO_THROW(RestCloudStore(def, queue)) << c.url;
        } else {
            try {
                RestCloudStore store(def, queue);
                ADD_FAILURE() << c.url << " was accepted";
            } catch (const std::invalid_argument& e) {
                EXPECT_EQ(std::string(e.what()).find("secret-pass"), std::string::npos) << e.what();
            }
        }
    }
}

} // namespace
