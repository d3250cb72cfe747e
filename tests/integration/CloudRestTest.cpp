// The REST client against a real Parse Server on loopback, started for the
// run by parse-server/run-parse-server (CTest's fixture does it) with a
// locked schema for MyData and a REST key, so a wrong key really fails.
// Each test uses device ids of its own, so the tests can run in parallel.

#include "CloudTestSupport.h"

#include "engine/cloud/RestCloudStore.h"
#include "engine/core/Log.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <string>

#ifndef DG_PARSE_STATE_DIR
#error "DG_PARSE_STATE_DIR must name the folder run-parse-server writes to"
#endif

namespace {

using dgtest::Await;
using engine::CloudErrorKind;
using engine::CloudObject;
using engine::CloudResult;
using engine::RestCloudStore;
using engine::RestCloudStoreDef;

struct ParseServer {
    std::string url;
    std::string appId;
    std::string restKey;
    std::string masterKey;
};

// What run-parse-server wrote; a failure (not a skip) when it is missing.
const ParseServer& Server()
{
    static const ParseServer server = [] {
        const char* dir = std::getenv("DG_PARSE_STATE_DIR");
        const std::string path = std::string(dir && *dir ? dir : DG_PARSE_STATE_DIR) + "/parse-server.env";
        std::map<std::string, std::string> values;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            const std::size_t eq = line.find('=');
            if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return ParseServer{values["DG_PARSE_URL"], values["DG_PARSE_APP_ID"], values["DG_PARSE_REST_KEY"],
                           values["DG_PARSE_MASTER_KEY"]};
    }();
    return server;
}

std::string UniqueAdid(const std::string& tag)
{
    static std::mt19937_64 rng(std::random_device{}());
    return tag + "-" + std::to_string(rng());
}

// A blocking request with the master key, for what the client itself never
// does (deleting an object).
long MasterRequest(const char* method, const std::string& path)
{
    CURL* curl = curl_easy_init();
    const std::string url = Server().url + path;
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, ("X-Parse-Application-Id: " + Server().appId).c_str());
    headers = curl_slist_append(headers, ("X-Parse-Master-Key: " + Server().masterKey).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 15L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
    long status = 0;
    if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return status;
}

class ParseServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(Server().url.empty())
            << "no Parse Server: run tests/integration/parse-server/run-parse-server " << DG_PARSE_STATE_DIR
            << " first (CTest does it through its fixture)";
        store = MakeStore(Server().url, Server().appId, Server().restKey);
    }

    std::unique_ptr<RestCloudStore> MakeStore(const std::string& url, const std::string& appId, const std::string& key)
    {
        RestCloudStoreDef def;
        def.baseUrl = url;
        auto made = std::make_unique<RestCloudStore>(def, queue);
        made->Initialize(appId, key);
        return made;
    }

    CloudResult<int> Count(engine::CloudStore& on, const std::string& adid)
    {
        return Await<int>(queue, [&](auto done) { on.Query("MyData").WhereEqualTo("adid", adid).CountAsync(done); });
    }
    CloudResult<CloudObject> First(const std::string& adid)
    {
        return Await<CloudObject>(queue, [&](auto done) { store->Query("MyData").WhereEqualTo("adid", adid).FirstAsync(done); });
    }
    CloudResult<void> Save(CloudObject object)
    {
        return Await<void>(queue, [&](auto done) { store->SaveAsync(object, done); });
    }
    CloudObject NewData(const std::string& adid, const std::string& data)
    {
        CloudObject object = CloudObject::New("MyData");
        object.Set("adid", adid);
        object.Set("data", data);
        return object;
    }

    engine::MainThreadQueue queue;
    std::unique_ptr<RestCloudStore> store;
};

// The game's own sequence: look up the device, create its object, record
// the id in the snapshot with a second save, and on a later launch update
// the same object by id.
TEST_F(ParseServerTest, CreatesFindsAndUpdatesOneObject)
{
    const std::string adid = UniqueAdid("flow");
    ASSERT_EQ(Count(*store, adid).Value(), 0);
    CloudResult<CloudObject> none = First(adid);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.Error().kind, CloudErrorKind::NotFound);

    CloudObject object = NewData(adid, "{}");
    CloudResult<void> created = Save(object);
    ASSERT_TRUE(created) << created.Error().message;
    ASSERT_EQ(object.Id().size(), 10u) << object.Id();
    object.Set("data", R"({"YunId":")" + object.Id() + R"("})");
    ASSERT_TRUE(Save(object));

    CloudObject later = CloudObject::WithId("MyData", object.Id());
    later.Set("adid", adid);
    later.Set("data", R"({"Gold":100.0,"YunId":")" + object.Id() + R"("})");
    CloudResult<void> updated = Save(later);
    ASSERT_TRUE(updated) << updated.Error().message;

    EXPECT_EQ(Count(*store, adid).Value(), 1);
    CloudResult<CloudObject> found = First(adid);
    ASSERT_TRUE(found) << found.Error().message;
    EXPECT_EQ(found.Value().Id(), object.Id());
    EXPECT_EQ(found.Value().Get("adid"), adid);
    EXPECT_EQ(found.Value().Get("data"), R"({"Gold":100.0,"YunId":")" + object.Id() + R"("})");
}

TEST_F(ParseServerTest, FirstMatchIsTheFirstCreatedWhateverIsWrittenLater)
{
    const std::string adid = UniqueAdid("order");
    CloudObject older = NewData(adid, "older");
    CloudObject newer = NewData(adid, "newer");
    ASSERT_TRUE(Save(older));
    ASSERT_TRUE(Save(newer));
    EXPECT_EQ(Count(*store, adid).Value(), 2);
    EXPECT_EQ(First(adid).Value().Id(), older.Id());
    newer.Set("data", "touched");
    ASSERT_TRUE(Save(newer));
    EXPECT_EQ(First(adid).Value().Id(), older.Id());
}

TEST_F(ParseServerTest, WrongCredentialsAreACleanUnauthorizedError)
{
    struct Case {
        const char* name;
        std::string appId;
        std::string key;
    };
    const Case cases[] = {
        {"wrong key", Server().appId, "wrong-" + Server().restKey},
        {"no key", Server().appId, ""},
        {"wrong application id", "not-" + Server().appId, Server().restKey},
    };
    engine::log::Capture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto wrong = MakeStore(Server().url, c.appId, c.key);
        CloudResult<int> count = Count(*wrong, "anyone");
        ASSERT_FALSE(count);
        EXPECT_EQ(count.Error().kind, CloudErrorKind::Unauthorized) << count.Error().message;
        EXPECT_EQ(count.Error().httpStatus, 403);
        EXPECT_NE(count.Error().message.find("unauthorized"), std::string::npos) << count.Error().message;
        EXPECT_EQ(count.Error().message.find(Server().restKey), std::string::npos) << count.Error().message;

        CloudResult<void> saved = Await<void>(queue, [&](auto done) { wrong->SaveAsync(NewData("anyone", "x"), done); });
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.Error().kind, CloudErrorKind::Unauthorized) << saved.Error().message;
    }
    for (const std::string& line : log.Lines()) EXPECT_EQ(line.find(Server().restKey), std::string::npos) << line;
}

TEST_F(ParseServerTest, ALostObjectIsNotFound)
{
    const std::string adid = UniqueAdid("lost");
    CloudObject object = NewData(adid, "{}");
    ASSERT_TRUE(Save(object));
    ASSERT_EQ(MasterRequest("DELETE", "/classes/MyData/" + object.Id()), 200);

    for (const std::string& id : {object.Id(), std::string("NeverThere")}) {
        CloudObject lost = CloudObject::WithId("MyData", id);
        lost.Set("adid", adid);
        lost.Set("data", "{}");
        CloudResult<void> saved = Save(lost);
        ASSERT_FALSE(saved) << id;
        EXPECT_EQ(saved.Error().kind, CloudErrorKind::NotFound) << saved.Error().message;
        EXPECT_EQ(saved.Error().httpStatus, 404);
        EXPECT_EQ(saved.Error().code, 101);
    }
    // Nothing was made in its place.
    EXPECT_EQ(Count(*store, adid).Value(), 0);
}

TEST_F(ParseServerTest, TextRoundTripsAndQueryValuesStayValues)
{
    const std::string texts[] = {
        R"({"UserId":"","Gold":100.0,"PosCarId":"||||||||||||","LastOutTime":"1767225600","YunId":""})",
        "quote \" backslash \\ slash / newline \n tab \t \\u00e9",
        "\xe4\xba\x91\xe6\x95\xb0\xe6\x8d\xae",
        std::string(64 * 1024, 'z'),
    };
    const std::string base = UniqueAdid("text");
    int n = 0;
    for (const std::string& text : texts) {
        const std::string adid = base + "-" + std::to_string(n++) + "-\"\\{}&=?#%";
        ASSERT_TRUE(Save(NewData(adid, text)));
        CloudResult<CloudObject> found = First(adid);
        ASSERT_TRUE(found) << found.Error().message;
        EXPECT_EQ(found.Value().Get("data"), text);
    }
    // An operator spelled as a value matches only that text.
    CloudResult<int> injected = Await<int>(queue, [&](auto done) {
        store->Query("MyData").WhereEqualTo("adid", R"({"$regex":".*"})").CountAsync(done);
    });
    ASSERT_TRUE(injected) << injected.Error().message;
    EXPECT_EQ(injected.Value(), 0);
}

TEST_F(ParseServerTest, TheServersRefusalsReachTheCaller)
{
    struct Case {
        const char* name;
        const char* field;
        int code;
        const char* text;
    };
    // The schema is locked and "adid" is required.
    for (const Case& c : {Case{"unknown field", "extra", 119, "Permission denied"},
                          Case{"missing adid", nullptr, 142, "adid is required"}}) {
        SCOPED_TRACE(c.name);
        CloudObject object = CloudObject::New("MyData");
        object.Set("data", "{}");
        if (c.field) {
            object.Set("adid", UniqueAdid("refused"));
            object.Set(c.field, "x");
        }
        CloudResult<void> saved = Save(object);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.Error().code, c.code) << saved.Error().message;
        EXPECT_NE(saved.Error().message.find(c.text), std::string::npos) << saved.Error().message;
        EXPECT_TRUE(object.IsNew());
    }

    auto wrongPath = MakeStore(Server().url.substr(0, Server().url.rfind('/')) + "/wrong", Server().appId, Server().restKey);
    CloudResult<int> count = Count(*wrongPath, "anyone");
    ASSERT_FALSE(count);
    EXPECT_EQ(count.Error().httpStatus, 404);
    EXPECT_EQ(count.Error().kind, CloudErrorKind::HttpError) << count.Error().message;
}

} // namespace
