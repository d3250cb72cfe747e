/*
 * Tests a cloud object store that keeps its objects in a local SQLite file. A request is answered
 * through a callback, which waits in the main-thread queue until the test drains it. The fixture's
 * Count, First and Save hide this by pumping the queue until the answer arrives, so most tests
 * read as plain calls. The tests about threads and shutdown call the store directly, because there
 * the moment at which a callback runs is what matters.
 */
#include "engine/cloud/LocalCloudStore.h"
#include "engine/core/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

using engine::CloudErrorKind;
using engine::CloudObject;
using engine::CloudResult;
using engine::LocalCloudStore;
using engine::LocalCloudStoreDef;
using engine::MainThreadQueue;

// Drains the queue the way the frame loop does until the condition holds.
// The limit only keeps a broken store from hanging the suite.
template <typename Pred>
bool PumpUntil(MainThreadQueue& queue, Pred done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // A condition that already holds returns true without draining the queue.
    while (!done()) {
        queue.Drain();
        // Checked again right after draining, so that an answer which has just arrived is neither
        // delayed by the sleep nor lost to the time limit.
        if (done()) break;
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Turns a callback request into a returned result. The caller names T, while Start is deduced;
// start receives the callback to hand to the store. The optional stays empty until the callback
// runs, and that is what ends the pumping. Without an answer the result is a Timeout error, so the
// calling test fails instead of hanging.
template <typename T, typename Start>
CloudResult<T> Await(MainThreadQueue& queue, Start start)
{
    std::optional<CloudResult<T>> result;
    start([&](CloudResult<T> r) { result.emplace(std::move(r)); });
    if (!PumpUntil(queue, [&] { return result.has_value(); }))
        return engine::CloudError{CloudErrorKind::Timeout, 0, 0, "test: no answer"};
    return std::move(*result);
}

// Ten letters or digits. The cast is needed because isalnum is undefined for negative values,
// which a plain char can hold.
bool IsServerStyleId(const std::string& id)
{
    if (id.size() != 10) return false;
    for (char c : id)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

class LocalCloudStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X characters, so it needs a writable string,
        // and the path is taken from it afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "dg-local-cloud-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        // Two levels that do not exist yet, so the store has to create the missing folders itself.
        folder = root / "data" / "drift-garage-cloud";
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    std::unique_ptr<LocalCloudStore> Open(std::filesystem::path where)
    {
        // The store is handed out ready for requests; before Initialize they are answered with
        // NotInitialised. Ownership goes to the test, which can close the store at a chosen moment
        // and open another on the same folder.
        auto store = std::make_unique<LocalCloudStore>(LocalCloudStoreDef{std::move(where)}, queue);
        store->Initialize("drift-garage", "");
        return store;
    }
    std::unique_ptr<LocalCloudStore> Open() { return Open(folder); }

    CloudResult<int> Count(engine::CloudStore& store, const std::string& adid)
    {
        return Await<int>(queue, [&](auto done) { store.Query("MyData").WhereEqualTo("adid", adid).CountAsync(done); });
    }
    CloudResult<CloudObject> First(engine::CloudStore& store, const std::string& adid)
    {
        return Await<CloudObject>(queue,
                                  [&](auto done) { store.Query("MyData").WhereEqualTo("adid", adid).FirstAsync(done); });
    }
    // The object is passed by value, yet tests read the new id from their own object afterwards.
    // They rely on copies of a CloudObject sharing the id that a save assigns.
    CloudResult<void> Save(engine::CloudStore& store, CloudObject object)
    {
        return Await<void>(queue, [&](auto done) { store.SaveAsync(object, done); });
    }
    CloudObject NewData(const std::string& adid, const std::string& data)
    {
        // The object gets its id from its first save; saving the same object again is then an
        // update.
        CloudObject object = CloudObject::New("MyData");
        object.Set("adid", adid);
        object.Set("data", data);
        return object;
    }

    // Belongs to the fixture, while the stores are locals of the test bodies. Each store is thus
    // destroyed before the queue it refers to.
    MainThreadQueue queue;
    std::filesystem::path root;
    std::filesystem::path folder;
};

TEST_F(LocalCloudStoreTest, CreatesFindsAndUpdatesObjectsLikeTheServer)
{
    auto store = Open();
    CloudObject created = NewData("device-1", R"({"Gold":100.0})");
    ASSERT_TRUE(Save(*store, created));
    EXPECT_TRUE(IsServerStyleId(created.Id())) << created.Id();

    CloudResult<int> count = Count(*store, "device-1");
    ASSERT_TRUE(count) << count.Error().message;
    EXPECT_EQ(count.Value(), 1);
    CloudResult<CloudObject> found = First(*store, "device-1");
    ASSERT_TRUE(found) << found.Error().message;
    EXPECT_EQ(found.Value().Id(), created.Id());
    EXPECT_EQ(found.Value().ClassName(), "MyData");
    EXPECT_EQ(found.Value().Get("data"), R"({"Gold":100.0})");

    // An update by id, as the game does on the next launch: the same object
    // changes, no second one appears, and fields not sent stay.
    CloudObject update = CloudObject::WithId("MyData", created.Id());
    update.Set("data", R"({"Gold":250.0})");
    ASSERT_TRUE(Save(*store, update));
    EXPECT_EQ(update.Id(), created.Id());
    EXPECT_EQ(Count(*store, "device-1").Value(), 1);
    CloudObject after = First(*store, "device-1").Value();
    EXPECT_EQ(after.Get("data"), R"({"Gold":250.0})");
    EXPECT_EQ(after.Get("adid"), "device-1");

    // No match is an ordinary answer of 0 for a count but a NotFound error for a first object, so
    // callers must handle the two differently.
    EXPECT_EQ(Count(*store, "device-2").Value(), 0);
    CloudResult<CloudObject> none = First(*store, "device-2");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.Error().kind, CloudErrorKind::NotFound);
}

TEST_F(LocalCloudStoreTest, ObjectsOutliveTheStoreInAPrivateFolder)
{
    // Kept outside the scope, so that it can be compared after the first store has closed and a
    // second has read the file.
    std::string id;
    {
        auto store = Open();
        CloudObject object = NewData("device-1", "snapshot");
        ASSERT_TRUE(Save(*store, object));
        id = object.Id();
    }
    struct stat info {};
    // Folder and database are readable by their owner alone. The mask leaves just the nine
    // permission bits to compare.
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((folder / LocalCloudStore::databaseFileName).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The next launch, after the save folder beside it was deleted.
    auto store = Open();
    CloudResult<CloudObject> found = First(*store, "device-1");
    ASSERT_TRUE(found) << found.Error().message;
    EXPECT_EQ(found.Value().Id(), id);
    EXPECT_EQ(found.Value().Get("data"), "snapshot");
}

// Writes never change which of several matches comes first: a later object
// full of zeros cannot hide the first one.
TEST_F(LocalCloudStoreTest, FirstMatchIsTheFirstCreatedWhateverIsWrittenLater)
{
    auto store = Open();
    CloudObject older = NewData("shared", "older");
    CloudObject newer = NewData("shared", "newer");
    ASSERT_TRUE(Save(*store, older));
    ASSERT_TRUE(Save(*store, newer));
    EXPECT_EQ(Count(*store, "shared").Value(), 2);
    EXPECT_EQ(First(*store, "shared").Value().Id(), older.Id());

    // An update, since the object has its id by now. Touching the newer one exposes an order by
    // latest write; touching the older one next exposes an order by oldest write. Creation order
    // alone passes both checks.
    newer.Set("data", "touched");
    ASSERT_TRUE(Save(*store, newer));
    EXPECT_EQ(First(*store, "shared").Value().Id(), older.Id());
    older.Set("data", "touched too");
    ASSERT_TRUE(Save(*store, older));
    EXPECT_EQ(First(*store, "shared").Value().Id(), older.Id());

    // Every constraint must hold.
    CloudResult<int> both = Await<int>(queue, [&](auto done) {
        // Both objects share the adid, and their data now reads "touched" and "touched too". One
        // match shows that the constraints are combined and that values are compared whole, not by
        // prefix.
        store->Query("MyData").WhereEqualTo("adid", "shared").WhereEqualTo("data", "touched").CountAsync(done);
    });
    EXPECT_EQ(both.Value(), 1);
}

TEST_F(LocalCloudStoreTest, SavingAnObjectItDoesNotHaveFails)
{
    auto store = Open();
    struct Case {
        const char* id;
        CloudErrorKind kind;
    };
    // The first id is well formed but unknown, so it is looked up and not found. The others
    // contain characters an id may not have and are refused as invalid arguments.
    for (const Case& c : {Case{"NoSuchId12", CloudErrorKind::NotFound}, Case{"../../etc", CloudErrorKind::InvalidArgument},
                          Case{"a b", CloudErrorKind::InvalidArgument}}) {
        CloudObject lost = CloudObject::WithId("MyData", c.id);
        lost.Set("adid", "device-1");
        CloudResult<void> saved = Save(*store, lost);
        ASSERT_FALSE(saved) << c.id;
        EXPECT_EQ(saved.Error().kind, c.kind) << c.id << ": " << saved.Error().message;
        EXPECT_EQ(lost.Id(), c.id);
    }
    // The failed saves must not have created an object under the refused ids, even though each
    // carried this adid.
    EXPECT_EQ(Count(*store, "device-1").Value(), 0);
}

TEST_F(LocalCloudStoreTest, ValuesRoundTripExactlyAndNeverBecomeSql)
{
    auto store = Open();
    const std::string values[] = {
        "",
        "it's \"quoted\" \\ and ; DROP TABLE objects; --",
        "' OR '1'='1",
        "||||||||||||",
        "line\nbreak\ttab\r",
        "\xe4\xba\x91\xe6\x95\xb0\xe6\x8d\xae \\u4e91",
        std::string(100000, 'x'),
    };
    // All values are stored before any is looked up. Each is used as the search value too, so a
    // count of 1 also shows that no value matches another's object; the one with OR in it would
    // match every row if it were pasted into the query.
    for (const std::string& value : values) {
        ASSERT_TRUE(Save(*store, NewData(value, value))) << value.substr(0, 40);
    }
    for (const std::string& value : values) {
        EXPECT_EQ(Count(*store, value).Value(), 1) << value.substr(0, 40);
        EXPECT_EQ(First(*store, value).Value().Get("data"), value) << value.substr(0, 40);
    }

    // The length is given because the literal would otherwise end at its zero byte. The value is
    // refused as a whole rather than stored cut down to "a".
    CloudResult<void> nul = Save(*store, NewData("device", std::string("a\0b", 3)));
    ASSERT_FALSE(nul);
    EXPECT_EQ(nul.Error().kind, CloudErrorKind::InvalidArgument);
}

TEST_F(LocalCloudStoreTest, CallbacksRunOnlyFromTheQueueOnTheMainThread)
{
    const std::thread::id mainThread = std::this_thread::get_id();
    // Built without Open, which would have initialised it already.
    LocalCloudStore store(LocalCloudStoreDef{folder}, queue);

    // Even an answer known at once (not initialised) waits for the queue.
    std::optional<CloudResult<int>> early;
    store.Query("MyData").WhereEqualTo("adid", "x").CountAsync([&](CloudResult<int> r) { early.emplace(std::move(r)); });
    EXPECT_FALSE(early.has_value());
    ASSERT_TRUE(PumpUntil(queue, [&] { return early.has_value(); }));
    EXPECT_EQ(early->Error().kind, CloudErrorKind::NotInitialised);

    store.Initialize("drift-garage", "");
    std::optional<std::thread::id> ranOn;
    CloudObject object = NewData("device", "x");
    store.SaveAsync(object, [&](CloudResult<void> r) {
        EXPECT_TRUE(r);
        ranOn = std::this_thread::get_id();
    });
    // Nothing has drained the queue since the request, so this holds even if the save itself has
    // already finished.
    EXPECT_FALSE(ranOn.has_value());
    ASSERT_TRUE(PumpUntil(queue, [&] { return ranOn.has_value(); }));
    EXPECT_EQ(*ranOn, mainThread);
}

TEST_F(LocalCloudStoreTest, NoCallbackRunsAfterShutdown)
{
    auto store = Open();
    int calls = 0;
    // One answer surely waiting in the queue, more in the worker's.
    store->SaveAsync(NewData("device", "x"), [&](CloudResult<void>) { ++calls; });
    // Waits for the answer to be queued without draining, so that a finished but undelivered
    // callback exists when the store shuts down.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (queue.Empty() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    ASSERT_FALSE(queue.Empty());
    for (int i = 0; i < 20; ++i) store->SaveAsync(NewData("device", "x"), [&](CloudResult<void>) { ++calls; });
    // The second call must be harmless, and a request made after it gets no answer at all.
    store->Shutdown();
    store->Shutdown();
    store->SaveAsync(NewData("device", "late"), [&](CloudResult<void>) { ++calls; });
    // Draining gives whatever is still queued its chance to run. The count must stay 0 here and
    // again after the store is destroyed.
    queue.Drain();
    EXPECT_EQ(calls, 0);
    store.reset();
    queue.Drain();
    EXPECT_EQ(calls, 0);
}

TEST_F(LocalCloudStoreTest, AnUnusableDatabaseFailsEachRequestWithAStorageError)
{
    // Made by hand, because the garbage file must be in place before the store first looks at the
    // folder.
    std::filesystem::create_directories(folder);
    std::ofstream(folder / LocalCloudStore::databaseFileName) << "this is not an SQLite database, it is a text file of some length";
    std::ofstream(root / "a-file") << "x";

    struct Case {
        const char* name;
        std::filesystem::path where;
    };
    for (const Case& c : {Case{"garbage file", folder}, Case{"folder is a file", root / "a-file"}, Case{"no folder", {}}}) {
        // Opening does not report the problem; each request does, so the caller learns of it
        // through the usual callback.
        auto store = Open(c.where);
        CloudResult<int> count = Count(*store, "device");
        ASSERT_FALSE(count) << c.name;
        EXPECT_EQ(count.Error().kind, CloudErrorKind::Storage) << c.name;
        // The message names the operation that failed, since one unusable database gives every
        // request the same kind of error.
        EXPECT_NE(count.Error().message.find("LocalCloudStore::CountAsync()"), std::string::npos) << count.Error().message;
        // It stays unusable, and says so again, rather than succeeding with nothing.
        EXPECT_FALSE(Save(*store, NewData("device", "x"))) << c.name;
    }
}

} // namespace
