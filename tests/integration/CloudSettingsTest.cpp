// The cloud client's set-up: settings from file and environment, the choice
// of store, and what the API refuses before any request is made.

#include "engine/cloud/CloudSettings.h"
#include "engine/cloud/CloudStore.h"
#include "engine/cloud/LocalCloudStore.h"
#include "engine/cloud/RestCloudStore.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>

namespace {

using engine::CloudObject;
using engine::CloudSettings;

// Builds an environment lookup from a map, so that a test never depends on the variables of the
// process it runs in. The map is moved into the lambda, which therefore owns its values after this
// function returns. A name missing from the map gives nullopt, which is a different answer from a
// name that is present with some value.
CloudSettings::EnvLookup Env(std::map<std::string, std::string> values)
{
    return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
        auto it = values.find(std::string(name));
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

// Gives each test a fresh directory of its own, so that settings files of tests running side by
// side cannot meet. The member file is just a path at first: nothing exists there until Write() is
// called.
class CloudSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp() replaces the six X characters in place, so it needs a writable string, and
        // pattern holds the real directory name only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "dg-cloud-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        file = root / "cloud.json";
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    // Replaces the whole file and then sets its mode outright, so the umask has no say in the
    // result. The stream is a temporary that is flushed and closed at the end of its statement,
    // before chmod runs.
    void Write(const std::string& text, mode_t mode = 0600)
    {
        std::ofstream(file) << text;
        ::chmod(file.c_str(), mode);
    }

    std::filesystem::path root;
    std::filesystem::path file;
};

TEST_F(CloudSettingsTest, FileThenEnvironmentOverDefaults)
{
    // A settings file that does not exist is no error: the load succeeds on defaults, and HOME
    // serves to place the local folder.
    const CloudSettings defaults = CloudSettings::Load(root / "missing.json", Env({{"HOME", "/home/p"}}));
    EXPECT_FALSE(defaults.UsesServer());
    EXPECT_EQ(defaults.appId, "drift-garage");
    EXPECT_EQ(defaults.key, "");
    EXPECT_EQ(defaults.localDir, "/home/p/.local/share/drift-garage-cloud");
    EXPECT_EQ(defaults.connectTimeout, std::chrono::milliseconds(5000));
    EXPECT_EQ(defaults.totalTimeout, std::chrono::milliseconds(15000));

    // Two values here must come out changed: the slash at the end of the URL is dropped, and 2.5
    // seconds becomes 2500 ms, which would be 2000 if the fraction were cut off before the
    // conversion.
    Write(R"({"url":"https://cloud.example.org/parse/","appId":"file-app","key":"file-key",
              "connectTimeoutSeconds":2.5,"totalTimeoutSeconds":20,"allowInsecureHttp":true,"localDir":"/srv/cloud"})");
    const CloudSettings fromFile = CloudSettings::Load(file, Env({{"HOME", "/home/p"}}));
    EXPECT_EQ(fromFile.url, "https://cloud.example.org/parse");
    EXPECT_EQ(fromFile.appId, "file-app");
    EXPECT_EQ(fromFile.key, "file-key");
    EXPECT_EQ(fromFile.connectTimeout, std::chrono::milliseconds(2500));
    EXPECT_EQ(fromFile.totalTimeout, std::chrono::milliseconds(20000));
    EXPECT_TRUE(fromFile.allowInsecureHttp);
    EXPECT_EQ(fromFile.localDir, "/srv/cloud");

    // The file from the previous step is still in place, so each value checked below competes with
    // a different one from the file. The "0" has to turn off a flag that the file sets to true.
    const CloudSettings fromEnv = CloudSettings::Load(
        file, Env({{"DG_CLOUD_URL", "http://127.0.0.1:1337/parse"}, {"DG_CLOUD_APP_ID", "env-app"}, {"DG_CLOUD_KEY", "env-key"},
                   {"DG_CLOUD_LOCAL_DIR", "/tmp/c"}, {"DG_CLOUD_ALLOW_INSECURE_HTTP", "0"}}));
    EXPECT_EQ(fromEnv.url, "http://127.0.0.1:1337/parse");
    EXPECT_EQ(fromEnv.appId, "env-app");
    EXPECT_EQ(fromEnv.key, "env-key");
    EXPECT_EQ(fromEnv.localDir, "/tmp/c");
    EXPECT_FALSE(fromEnv.allowInsecureHttp);

    // An empty URL in the environment switches a configured server off.
    EXPECT_FALSE(CloudSettings::Load(file, Env({{"DG_CLOUD_URL", ""}})).UsesServer());
}

// A refused file must give a runtime_error whose message names the function, the path and the
// faulty part. An exception of another type passes the catch and fails the test.
TEST_F(CloudSettingsTest, BrokenSettingsNameTheFileAndMember)
{
    struct Case {
        const char* text;
        const char* part;
    };
    // The first two texts fail as whole documents, the others through one member. Most of those
    // have the wrong type, but a connect timeout of 0 is a number and is refused for its range.
    for (const Case& c : {Case{"{not json", "not valid JSON"}, Case{"[1]", "one JSON object"},
                          Case{R"({"url":5})", "\"url\""}, Case{R"({"key":null})", "\"key\""},
                          Case{R"({"totalTimeoutSeconds":"15"})", "\"totalTimeoutSeconds\""},
                          Case{R"({"connectTimeoutSeconds":0})", "\"connectTimeoutSeconds\""},
                          Case{R"({"allowInsecureHttp":"yes"})", "\"allowInsecureHttp\""}}) {
        Write(c.text);
        try {
            CloudSettings::Load(file, Env({}));
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("CloudSettings::Load()"), std::string::npos) << message;
            EXPECT_NE(message.find(file.string()), std::string::npos) << message;
            EXPECT_NE(message.find(c.part), std::string::npos) << message;
        }
    }
    // No file exists at this path, so the exception has to come from the environment's value.
    EXPECT_THROW(CloudSettings::Load(root / "none", Env({{"DG_CLOUD_ALLOW_INSECURE_HTTP", "maybe"}})), std::runtime_error);
}

TEST_F(CloudSettingsTest, TheKeyIsNeverDescribedAndAReadableKeyFileIsFlagged)
{
    Write(R"({"url":"https://cloud.example.org/parse","key":"s3cr3t-key"})", 0644);
    // Has to exist before Load() runs, because the warning about the file's mode is logged during
    // the load.
    engine::log::Capture log;
    const CloudSettings settings = CloudSettings::Load(file, Env({}));
    EXPECT_TRUE(log.Contains("readable by others"));
    const std::string description = settings.Describe();
    EXPECT_EQ(description.find("s3cr3t-key"), std::string::npos) << description;
    // The description may say that a key is present, just not what it is.
    EXPECT_NE(description.find("key set"), std::string::npos) << description;
    for (const std::string& line : log.Lines()) EXPECT_EQ(line.find("s3cr3t-key"), std::string::npos) << line;
}

TEST(CloudSettingsFolders, FollowTheBaseDirectoryRules)
{
    struct Case {
        std::map<std::string, std::string> env;
        const char* file;
        const char* localDir;
    };
    // An absolute XDG folder wins over HOME, a relative one is passed over in favour of HOME, and
    // the last two rows offer no absolute path at all.
    const Case cases[] = {
        {{{"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_HOME", "/data"}, {"HOME", "/home/p"}}, "/cfg/drift-garage/cloud.json",
         "/data/drift-garage-cloud"},
        {{{"XDG_CONFIG_HOME", "relative"}, {"XDG_DATA_HOME", ""}, {"HOME", "/home/p"}}, "/home/p/.config/drift-garage/cloud.json",
         "/home/p/.local/share/drift-garage-cloud"},
        {{{"HOME", "not/absolute"}}, "", ""},
        {{}, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CloudSettings::DefaultFile(Env(c.env)), c.file);
        EXPECT_EQ(CloudSettings::DefaultLocalDir(Env(c.env)), c.localDir);
    }
}

TEST(CloudStoreCreate, NoServerMeansTheEmbeddedStore)
{
    engine::MainThreadQueue queue;
    CloudSettings settings;
    settings.localDir = std::filesystem::temp_directory_path() / "dg-cloud-create-unused";
    auto local = engine::CloudStore::Create(settings, queue);
    EXPECT_NE(dynamic_cast<engine::LocalCloudStore*>(local.get()), nullptr);
    // Nothing is touched until a request is made.
    EXPECT_FALSE(std::filesystem::exists(settings.localDir));

    settings.url = "http://127.0.0.1:1/parse";
    auto rest = engine::CloudStore::Create(settings, queue);
    EXPECT_NE(dynamic_cast<engine::RestCloudStore*>(rest.get()), nullptr);

    // Plain http was accepted for the loopback address above, but for another host it is refused
    // at creation while allowInsecureHttp keeps its default.
    settings.url = "http://198.51.100.7/parse";
    EXPECT_THROW(engine::CloudStore::Create(settings, queue), std::invalid_argument);
}

TEST(CloudStoreApi, RefusesNamesAndCredentialsThatCouldChangeARequest)
{
    for (const char* name : {"", "1abc", "a-b", "a b", "a/b", "objectId", "createdAt", "updatedAt", "ACL", "$where", "_rperm"}) {
        CloudObject object = CloudObject::New("MyData");
        EXPECT_THROW(object.Set(name, "x"), std::invalid_argument) << name;
    }
    // The counterpart to the refusals above: capitals, an underscore and a digit after the first
    // character must stay usable.
    for (const char* name : {"adid", "data", "Data_2"}) EXPECT_NO_THROW(CloudObject::New("MyData").Set(name, "x")) << name;
    for (const char* name : {"", "My Data", "../MyData", "_User", "a?b"}) {
        EXPECT_THROW(CloudObject::New(name), std::invalid_argument) << name;
        EXPECT_THROW(CloudObject::WithId(name, "abc"), std::invalid_argument) << name;
    }

    engine::MainThreadQueue queue;
    engine::LocalCloudStore local(engine::LocalCloudStoreDef{}, queue);
    engine::RestCloudStoreDef def;
    def.baseUrl = "http://127.0.0.1:1/parse";
    engine::RestCloudStore rest(def, queue);
    // Both stores must refuse the same input, so that code tried against the embedded store meets
    // no new argument errors on the server.
    for (engine::CloudStore* store : {static_cast<engine::CloudStore*>(&local), static_cast<engine::CloudStore*>(&rest)}) {
        EXPECT_THROW(store->Query("My Data"), std::invalid_argument);
        EXPECT_THROW(store->Query("MyData").WhereEqualTo("objectId", "x"), std::invalid_argument);
        EXPECT_THROW(store->Initialize("", "key"), std::invalid_argument);
        // A line break inside a value would end its header early and turn the rest into a second
        // header.
        EXPECT_THROW(store->Initialize("app\r\nX-Parse-Master-Key: m", "key"), std::invalid_argument);
        EXPECT_THROW(store->Initialize("app", "key\n"), std::invalid_argument);
        EXPECT_NO_THROW(store->Initialize("app", ""));
    }
}

TEST(CloudStoreApi, CopiesOfAnObjectAreOneObject)
{
    CloudObject object = CloudObject::New("MyData");
    CloudObject copy = object;
    copy.Set("data", "x");
    EXPECT_EQ(object.Get("data"), "x");
    EXPECT_TRUE(object == copy);
    // Equality means the same underlying object, not the same content: two new objects of one
    // class differ.
    EXPECT_FALSE(object == CloudObject::New("MyData"));
    EXPECT_EQ(object.Get("adid"), std::nullopt);

    // A default-constructed object has nothing behind it. IsValid() may still be asked, but
    // reading the id or setting a field throws.
    CloudObject empty;
    EXPECT_FALSE(empty.IsValid());
    EXPECT_THROW(empty.Id(), std::logic_error);
    EXPECT_THROW(empty.Set("data", "x"), std::logic_error);
}

} // namespace
