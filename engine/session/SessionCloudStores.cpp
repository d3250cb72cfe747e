/*
 * Records what a cloud store answers and plays those answers back without a backend. The recorder
 * forwards each request to the inner store and hands the answer to note as JSON before the caller
 * gets it. The replayer looks the answer up by request number and delivers it through the
 * main-thread queue, no earlier than the frame it was recorded for. Both number requests in the
 * order they are made, so a replay matches only while the game asks in the same order.
 */
#include "engine/session/SessionCloudStores.h"

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"

#include <fmt/format.h>

namespace engine {
namespace {

using Json = nlohmann::ordered_json;

// The kind is stored by name rather than number, and ErrorFromJson looks it up by that name.
Json ErrorToJson(const CloudError& e)
{
    return Json{{"kind", CloudErrorKindName(e.kind)}, {"http", e.httpStatus}, {"code", e.code}, {"message", e.message}};
}

// Without an "error" object the result is a default CloudError. An unknown kind name leaves the
// default kind, while the other fields are still read.
CloudError ErrorFromJson(const Json& json)
{
    CloudError e;
    auto found = json.find("error");
    if (found == json.end() || !found->is_object()) return e;
    const Json& error = *found;
    const std::string kind = error.value("kind", "");
    // The search ends at Storage, so a kind placed after it in the enum would not be recognised.
    for (int k = 0; k <= static_cast<int>(CloudErrorKind::Storage); ++k)
        if (kind == CloudErrorKindName(static_cast<CloudErrorKind>(k))) e.kind = static_cast<CloudErrorKind>(k);
    e.httpStatus = error.value("http", 0);
    e.code = error.value("code", 0);
    e.message = error.value("message", "");
    return e;
}

// The part all recorded answers share: q pairs the answer with a request on replay, and call lets
// Next check that the request is of the same sort.
Json Answer(std::int64_t request, const char* call, bool ok)
{
    return Json{{"q", request}, {"call", call}, {"ok", ok}};
}

} // namespace

// Recording --------------------------------------------------------------

RecordingCloudStore::RecordingCloudStore(std::unique_ptr<CloudStore> i, std::string backendName, Note n)
    : SessionCloudStore(std::move(backendName)), inner(std::move(i)), note(std::move(n))
{
}

// Naming the class makes plain that no override runs from a destructor. If the owner has already
// shut the store down, inner is told a second time.
RecordingCloudStore::~RecordingCloudStore() { RecordingCloudStore::Shutdown(); }

void RecordingCloudStore::Initialize(std::string appId, std::string key) { inner->Initialize(std::move(appId), std::move(key)); }

// The number is taken while the callback is built, before inner is asked, so it follows the order
// of asking. If request 4 is answered before request 3, note gets q 4 first and a replay still
// matches both. The callback holds this, so inner must not answer once the recorder is gone.
void RecordingCloudStore::CountAsync(const CloudQuery& query, CountCallback done)
{
    inner->CountAsync(query, [this, q = requests++, done = std::move(done)](CloudResult<int> result) {
        Json answer = Answer(q, "count", result.Ok());
        if (result) answer["count"] = result.Value();
        else answer["error"] = ErrorToJson(result.Error());
        // Noted before done runs, because the result is moved away into done.
        note(std::move(answer));
        done(std::move(result));
    });
}

void RecordingCloudStore::FirstAsync(const CloudQuery& query, FirstCallback done)
{
    inner->FirstAsync(query, [this, q = requests++, done = std::move(done)](CloudResult<CloudObject> result) {
        Json answer = Answer(q, "first", result.Ok());
        if (result) {
            const CloudObject& object = result.Value();
            Json fields = Json::object();
            for (const auto& [name, value] : object.Fields()) fields[name] = value;
            answer["object"] = Json{{"class", object.ClassName()}, {"id", object.Id()}, {"fields", std::move(fields)}};
        } else {
            answer["error"] = ErrorToJson(result.Error());
        }
        note(std::move(answer));
        done(std::move(result));
    });
}

void RecordingCloudStore::SaveAsync(CloudObject object, SaveCallback done)
{
    inner->SaveAsync(object, [this, object, q = requests++, done = std::move(done)](CloudResult<void> result) {
        Json answer = Answer(q, "save", result.Ok());
        // The id is read when the answer is in, not when the save is asked for; the replay gives
        // it to an object that is still new.
        if (result) answer["id"] = object.Id();
        else answer["error"] = ErrorToJson(result.Error());
        note(std::move(answer));
        done(std::move(result));
    });
}

void RecordingCloudStore::Shutdown()
{
    if (inner) inner->Shutdown();
}

// Replay -----------------------------------------------------------------

ReplayCloudStore::ReplayCloudStore(Answers a, std::string backendName, MainThreadQueue& q, std::function<void(std::string)> m)
    : SessionCloudStore(std::move(backendName)), answers(std::move(a)), queue(q), mismatch(std::move(m))
{
}

ReplayCloudStore::~ReplayCloudStore() { ReplayCloudStore::Shutdown(); }

// Relies on held being ordered by frame: with answers held for frames 5 and 7, frame 6 posts the
// first and stops at the second.
void ReplayCloudStore::BeginFrame(std::int64_t frame)
{
    current = frame;
    while (!held.empty() && held.begin()->first <= frame) {
        queue.Post(std::move(held.begin()->second));
        held.erase(held.begin());
    }
}

// Uses up a number even when it finds nothing, so that later requests stay in step with the
// recording. Returns null when the recording has no answer for this number or has one for another
// call; frame is set only on success. The pointer refers into answers.
const Json* ReplayCloudStore::Next(const char* call, std::int64_t& frame)
{
    const std::int64_t q = requests++;
    auto it = answers.find(q);
    if (it == answers.end()) return nullptr;
    const Json& answer = it->second.second;
    if (answer.value("call", "") != call) {
        mismatch(fmt::format("the game made cloud request {} a \"{}\" where the recording answers a \"{}\"", q, call,
                             answer.value("call", "")));
        return nullptr;
    }
    frame = it->second.first;
    return &answer;
}

// Asked in frame 12, an answer recorded for frame 12 or earlier is posted now; one for frame 15
// waits in held until BeginFrame reaches 15. Either way done runs from the queue, not inside the
// request.
void ReplayCloudStore::Deliver(std::int64_t frame, std::function<void()> answer)
{
    // The queue may still hold this after the store has shut down, so it carries its own copy of
    // the pointer to the flag and does nothing once the flag is false.
    auto guarded = [open = open, answer = std::move(answer)] {
        if (*open) answer();
    };
    // Asked no later than the frame it was answered in: it is due now, and
    // runs at the queue's next drain, as the recorded answer did.
    if (frame <= current) queue.Post(std::move(guarded));
    else held.emplace(frame, std::move(guarded));
}

// A replay contacts no backend, so the app id and key go unused.
void ReplayCloudStore::Initialize(std::string, std::string) {}

// The query is not looked at: number and call choose the answer. Without a match done is not
// called, so the request stays open.
void ReplayCloudStore::CountAsync(const CloudQuery&, CountCallback done)
{
    std::int64_t frame = 0;
    const Json* answer = Next("count", frame);
    if (!answer) return;
    CloudResult<int> result = (*answer)["ok"] == true ? CloudResult<int>(answer->value("count", 0)) : CloudResult<int>(ErrorFromJson(*answer));
    Deliver(frame, [done = std::move(done), result = std::move(result)]() mutable {
        if (!result) log::Warn("{}", result.Error().message);
        done(std::move(result));
    });
}

void ReplayCloudStore::FirstAsync(const CloudQuery&, FirstCallback done)
{
    std::int64_t frame = 0;
    const Json* answer = Next("first", frame);
    if (!answer) return;
    // Takes its own copy of the answer, since it is read only on delivery; a warning then also
    // appears in the frame of the answer.
    Deliver(frame, [done = std::move(done), answer = *answer]() mutable {
        if (answer["ok"] != true) {
            CloudError error = ErrorFromJson(answer);
            log::Warn("{}", error.message);
            return done(std::move(error));
        }
        const Json& recorded = answer["object"];
        CloudObject object = CloudObject::WithId(recorded.value("class", ""), recorded.value("id", ""));
        // Only string fields are restored; values of other types are skipped.
        if (auto fields = recorded.find("fields"); fields != recorded.end() && fields->is_object())
            for (auto field = fields->begin(); field != fields->end(); ++field)
                if (field->is_string()) object.Set(field.key(), field->get<std::string>());
        done(std::move(object));
    });
}

void ReplayCloudStore::SaveAsync(CloudObject object, SaveCallback done)
{
    std::int64_t frame = 0;
    const Json* answer = Next("save", frame);
    if (!answer) return;
    Deliver(frame, [object, done = std::move(done), answer = *answer]() mutable {
        if (answer["ok"] != true) {
            CloudError error = ErrorFromJson(answer);
            log::Warn("{}", error.message);
            return done(std::move(error));
        }
        // An object that already had an id keeps it; a new one takes the recorded id before done
        // runs.
        if (object.IsNew()) AssignId(object, answer.value("id", ""));
        done(CloudResult<void>());
    });
}

// Lowering the flag silences answers already in the queue, and clearing held drops those for later
// frames. The flag is not raised again here, so later requests get no answer either.
void ReplayCloudStore::Shutdown()
{
    *open = false;
    held.clear();
}

} // namespace engine
