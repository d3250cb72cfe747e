/*
 * Writes a run to a recording frame by frame. BeforeStep stores the frame number and writes the
 * inputs and any value that has changed; while the frame runs, NoteCloud and NoteAd add answers
 * under that number; AfterStep adds a state digest about once a second. Finish writes the closing
 * digest, and later notes are dropped.
 */
#include "engine/session/SessionRecorder.h"

#include "engine/core/Log.h"
#include "engine/core/UtcClock.h"
#include "engine/session/StateDigestOf.h"

namespace engine {
namespace {

using Json = nlohmann::ordered_json;

Json DigestJson(const StateDigest& digest)
{
    Json out = Json::object();
    for (const auto& [section, value] : digest) out[section] = value;
    return out;
}

} // namespace

SessionRecorder::SessionRecorder(const std::filesystem::path& file, const SessionHeader& header, World& w, const OffsetUtcClock& c)
    : writer(file, header), world(w), clock(c), step(header.step), size(header.window), offset(header.clockOffset)
{
}

SessionRecorder::~SessionRecorder()
{
    // A run that ends by an exception still leaves what it wrote readable.
    try {
        writer.Flush();
    } catch (const std::exception& e) {
        log::Error("SessionRecorder: {}", e.what());
    }
}

void SessionRecorder::NoteCloud(Json answer)
{
    if (!finished) writer.Write(current, Json{{"cloud", std::move(answer)}});
}

void SessionRecorder::NoteAd(Json answer)
{
    if (!finished) writer.Write(current, Json{{"ad", std::move(answer)}});
}

void SessionRecorder::BeforeStep(FrameInputs& inputs)
{
    current = inputs.frame;
    Json body = Json::object();
    if (inputs.dt != step) body["dt"] = inputs.dt;
    // size and offset start with the header's values and follow each change, so a frame with no
    // events and nothing new adds no line. dt is compared with the fixed step instead, so each odd
    // frame names its own.
    if (inputs.size != size) {
        size = inputs.size;
        body["size"] = Json::array({size.width, size.height});
    }
    if (clock.OffsetSeconds() != offset) {
        offset = clock.OffsetSeconds();
        body["offset"] = offset;
    }
    if (!inputs.events.empty()) {
        Json events = Json::array();
        for (const InputEvent& e : inputs.events) events.push_back(EventToJson(e));
        body["in"] = std::move(events);
    }
    if (!body.empty()) writer.Write(current, body);
}

void SessionRecorder::AfterStep(std::int64_t frame, double dt)
{
    elapsed += dt;
    // Sixty steps of 1/60 s sum to a hair under a second in doubles.
    constexpr double kSlack = 1e-9;
    // A long frame writes one digest, not several: a first frame of 2.5 s moves nextDigestAt from
    // 1 to 3.
    if (elapsed + kSlack < nextDigestAt) return;
    while (nextDigestAt <= elapsed + kSlack) nextDigestAt += 1;
    WriteDigest(frame, false);
    writer.Flush();
}

void SessionRecorder::WriteDigest(std::int64_t frame, bool end)
{
    Json body{{"digest", DigestJson(StateDigestOf(world))}};
    if (end) body["end"] = true;
    writer.Write(frame, body);
    lastDigest = frame;
}

void SessionRecorder::Finish(std::int64_t lastFrame)
{
    if (finished) return;
    finished = true;
    // Frames count from 1, so 0 means that none ran and no digest is due.
    if (lastFrame >= 1) WriteDigest(lastFrame, true);
    writer.Flush();
}

} // namespace engine
