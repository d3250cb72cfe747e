/*
 * Checks that a session written down can be played back with the same input and the same cloud
 * answers. Events and a header go through SessionWriter into a file and return through
 * ReadSession. For the cloud, one scripted conversation runs twice: against a RecordingCloudStore
 * in front of a LocalCloudStore, and against a ReplayCloudStore that has only the recorded
 * answers. Callbacks run as the test drains the MainThreadQueue, so the frame counter its loop
 * advances tells when each answer arrived.
 */
#include "engine/cloud/LocalCloudStore.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/session/SessionCloudStores.h"
#include "engine/session/SessionFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

using engine::CloudObject;
using engine::CloudResult;
using engine::InputEvent;
using engine::InputEventType;
using engine::KeyCode;
using Json = nlohmann::ordered_json;

namespace {

std::filesystem::path TempFolder()
{
    // mkdtemp overwrites the XXXXXX in place and creates the folder, so it needs a writable string
    // and gives every call a folder of its own.
    std::string pattern = (std::filesystem::temp_directory_path() / "dg-session-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    return pattern;
}

// What a cloud callback saw, and in which frame.
struct Seen {
    std::int64_t frame;
    std::string what;
    // Equality covers the frame as well as the text, so an answer replayed in the wrong frame
    // fails the comparison; the stream operator lets a failure print both lists readably.
    friend bool operator==(const Seen&, const Seen&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Seen& s) { return out << s.frame << ": " << s.what; }
};

InputEvent Pointer(InputEventType type, float x, float y, int id = 0)
{
    // Fields not set here keep their defaults, and the round trip checks those too.
    InputEvent e;
    e.type = type;
    e.position = {x, y};
    e.pointerId = id;
    return e;
}

InputEvent Key(InputEventType type, KeyCode key)
{
    InputEvent e;
    e.type = type;
    e.key = key;
    return e;
}

InputEvent Plain(InputEventType type)
{
    InputEvent e;
    e.type = type;
    return e;
}

} // namespace

// Whatever reached the game must come back bit for bit, or a replay drifts.
TEST(SessionFile, EveryEventComesBackExactlyThroughTheFile)
{
    const auto root = TempFolder();
    // The positions are chosen to be hard to write as text: 0.1f has no exact binary form, 1e-7f
    // is tiny, the largest float is at the edge of the range, and -0.0f differs from zero only in
    // its sign.
    const std::vector<InputEvent> events = {
        Pointer(InputEventType::PointerDown, 0.1f, 1136.0f),
        Pointer(InputEventType::PointerMove, 1e-7f, 321.123456f, 1),
        Pointer(InputEventType::PointerUp, std::numeric_limits<float>::max(), -0.0f),
        Key(InputEventType::KeyDown, KeyCode::Left),
        Key(InputEventType::KeyUp, KeyCode::Right),
        Key(InputEventType::KeyDown, KeyCode::Space),
        Plain(InputEventType::Back),
        Plain(InputEventType::Pause),
        Plain(InputEventType::Resume),
        Plain(InputEventType::Quit),
    };
    engine::SessionHeader header;
    header.version = "test";
    // A trip through a double would round this up to 2^64, and a signed 64-bit integer cannot hold
    // it.
    header.seed = std::numeric_limits<std::uint64_t>::max();
    header.save = "none";
    header.clockStart = 17'982'000'000'000'000;
    header.window = {540, 960};
    header.cloud = "local";
    {
        engine::SessionWriter writer(root / "s.jsonl", header);
        Json in = Json::array();
        for (const InputEvent& e : events) in.push_back(engine::EventToJson(e));
        // All the events share one entry, for frame 7. The sum 0.1 + 0.2 is 0.30000000000000004 as
        // a double, so writing fewer than 17 digits would bring back a different value.
        writer.Write(7, Json{{"in", in}, {"dt", 0.1 + 0.2}});
        writer.Flush();
    }
    const engine::Session session = engine::ReadSession(root / "s.jsonl");
    EXPECT_EQ(session.header.seed, header.seed);
    EXPECT_EQ(session.header.clockStart, header.clockStart);
    EXPECT_EQ(session.header.window, header.window);
    ASSERT_EQ(session.entries.size(), 1u);
    EXPECT_EQ(session.entries[0].frame, 7);
    EXPECT_EQ(session.entries[0].body["dt"].get<double>(), 0.1 + 0.2);
    const Json& in = session.entries[0].body["in"];
    // Stops the test here if the count is off, since the loop below indexes the array by the
    // original events.
    ASSERT_EQ(in.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        const InputEvent back = engine::EventFromJson(in[i]);
        EXPECT_EQ(back.type, events[i].type) << i;
        EXPECT_EQ(back.key, events[i].key) << i;
        EXPECT_EQ(back.pointerId, events[i].pointerId) << i;
        // Compared as bytes because -0.0f == 0.0f is true and would hide a lost sign.
        EXPECT_EQ(std::memcmp(&back.position, &events[i].position, sizeof back.position), 0) << i;
    }
    std::filesystem::remove_all(root);
}

// Recorded in front of the real embedded store, replayed with no store at
// all: the game's callbacks must see the same answers in the same frames.
TEST(SessionCloudStores, ARecordedConversationReplaysInItsFramesAndOrder)
{
    const auto root = TempFolder();
    // A fixed conversation: a count, a new object's save (assigns its id), a
    // find of it, a count again, a save of an id the store never had.
    auto converse = [](engine::CloudStore& store, std::vector<Seen>& seen, const std::int64_t& frame,
                       std::vector<std::function<void()>>& steps) {
        // Shared because the steps and the save's callback run after this lambda has returned, and
        // the callback reads the id that the save put into the object.
        auto object = std::make_shared<CloudObject>(CloudObject::New("MyData"));
        object->Set("adid", "abc");
        object->Set("data", "{\"Gold\":\"12\"}");
        // Holds the frame by reference, so it notes the frame in which the callback runs, not the
        // one in which the request was made.
        auto note = [&seen, &frame](std::string what) { seen.push_back({frame, std::move(what)}); };
        // Nothing is sent yet; the caller runs these one at a time. The third makes two requests,
        // so four steps give five answers.
        steps = {
            [&store, note] { store.Query("MyData").WhereEqualTo("adid", "abc").CountAsync([note](CloudResult<int> n) { note("count " + std::to_string(n.Value())); }); },
            [&store, note, object] { store.SaveAsync(*object, [note, object](CloudResult<void> r) { note(r ? "saved " + object->Id() : "failed"); }); },
            [&store, note] {
                store.Query("MyData").WhereEqualTo("adid", "abc").FirstAsync([note](CloudResult<CloudObject> o) {
                    note(o ? "first " + o.Value().Id() + " " + o.Value().Get("data").value_or("?") : "none");
                });
                store.Query("MyData").WhereEqualTo("adid", "abc").CountAsync([note](CloudResult<int> n) { note("count " + std::to_string(n.Value())); });
            },
            [&store, note] {
                store.SaveAsync(CloudObject::WithId("MyData", "zzzzzzzzzz"), [note](CloudResult<void> r) {
                    note(r ? "saved" : std::string("failed ") + engine::CloudErrorKindName(r.Error().kind));
                });
            },
        };
    };

    std::vector<Seen> recorded;
    std::vector<std::pair<std::int64_t, Json>> entries;
    {
        engine::MainThreadQueue queue;
        std::int64_t frame = 0;
        // Each answer is stored with the frame current at that moment, which is what the replay
        // needs to give it back on time. The queue and the frame are declared first so that they
        // outlive the store using them.
        engine::RecordingCloudStore store(std::make_unique<engine::LocalCloudStore>(engine::LocalCloudStoreDef{root / "cloud"}, queue), "local",
                                          [&](Json answer) { entries.emplace_back(frame, std::move(answer)); });
        store.Initialize("drift-garage", "");
        std::vector<std::function<void()>> steps;
        converse(store, recorded, frame, steps);
        // Steps 0 to 3 run in frames 1, 4, 7 and 10 (10 % 3 is 1 and 10 / 3 is 3), which leaves
        // frames 11 and 12 for the last answer.
        for (frame = 1; frame <= 12; ++frame) {
            // Background work is waited for before the queue is drained, so that its results are
            // delivered in this frame and do not depend on thread timing.
            queue.Jobs().Await();
            queue.Drain();
            // One step every third frame, each after the answers before it.
            if (frame % 3 == 1 && frame / 3 < static_cast<std::int64_t>(steps.size())) steps[static_cast<std::size_t>(frame / 3)]();
        }
    }
    ASSERT_EQ(recorded.size(), 5u);
    EXPECT_EQ(recorded[0].what, "count 0");
    EXPECT_EQ(recorded[4].what, "failed NotFound");

    std::vector<Seen> replayed;
    {
        engine::MainThreadQueue queue;
        std::int64_t frame = 0;
        // Maps a request's number, the "q" of its answer, to the frame the answer came in and the
        // answer itself.
        engine::ReplayCloudStore::Answers answers;
        // Kept in reverse, as a server answering out of order would leave them:
        // requests are matched by number, not by position.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) answers[(*it).second["q"].get<std::int64_t>()] = *it;
        std::vector<std::string> mismatches;
        engine::ReplayCloudStore store(std::move(answers), "local", queue, [&](std::string m) { mismatches.push_back(std::move(m)); });
        std::vector<std::function<void()>> steps;
        // The same script makes the same requests in the same order, so their numbers agree with
        // the recorded ones.
        converse(store, replayed, frame, steps);
        for (frame = 1; frame <= 12; ++frame) {
            // Comes before the drain so that the answers due in this frame are queued in time for
            // their callbacks to run in it. The step follows both, as it did while recording.
            store.BeginFrame(frame);
            queue.Drain();
            if (frame % 3 == 1 && frame / 3 < static_cast<std::int64_t>(steps.size())) steps[static_cast<std::size_t>(frame / 3)]();
        }
        EXPECT_TRUE(mismatches.empty());
        // A request the recording did not make is reported, not answered.
        store.SaveAsync(CloudObject::New("MyData"), [&](CloudResult<void>) { replayed.push_back({0, "unexpected"}); });
        store.BeginFrame(99);
        queue.Drain();
        EXPECT_TRUE(mismatches.empty()) << "past the recording's end a request stays unanswered";
    }
    // Also shows that the extra save got no answer: its callback would have added a sixth entry,
    // "unexpected".
    EXPECT_EQ(replayed, recorded);
    std::filesystem::remove_all(root);
}

TEST(SessionCloudStores, AReplayAskedSomethingElseReportsIt)
{
    engine::MainThreadQueue queue;
    engine::ReplayCloudStore::Answers answers;
    // Request 0 is recorded as a count answered in frame 1, but the first request made below is a
    // save, so number 0 matches and the kind does not.
    answers[0] = {1, Json{{"q", 0}, {"call", "count"}, {"ok", true}, {"count", 1}}};
    std::vector<std::string> mismatches;
    engine::ReplayCloudStore store(std::move(answers), "local", queue, [&](std::string m) { mismatches.push_back(std::move(m)); });
    bool answered = false;
    store.SaveAsync(CloudObject::New("MyData"), [&](CloudResult<void>) { answered = true; });
    // The frame in which the recorded answer is due, so a store that ignored the kind would call
    // back during the drain that follows.
    store.BeginFrame(1);
    queue.Drain();
    EXPECT_FALSE(answered);
    ASSERT_EQ(mismatches.size(), 1u);
    // The whole text is compared, so the message must give the request's number and both kinds,
    // the one asked and the one recorded.
    EXPECT_EQ(mismatches[0], "the game made cloud request 0 a \"save\" where the recording answers a \"count\"");
}
