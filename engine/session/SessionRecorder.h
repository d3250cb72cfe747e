#pragma once
// Writes a session as it is played: for each frame, the platform's and
// automation's input events, the frame's duration when it is not the fixed
// step, the UI's size and the clock offset when they change, every cloud
// answer the game receives (through RecordingCloudStore), every ad
// network's answer (through the World's AdAnswerLog), and the state's
// digest once per second of frame time and at the end.

#include "engine/session/FrameHook.h"
#include "engine/session/SessionFile.h"

#include <filesystem>

namespace engine {

class OffsetUtcClock;
class World;

class SessionRecorder final : public FrameHook {
public:
    // Writes the header at once; throws SessionFileError.
    SessionRecorder(const std::filesystem::path& file, const SessionHeader& header, World& world, const OffsetUtcClock& clock);
    ~SessionRecorder() override;

    // A "cloud" or "ad" entry, written in the frame that is running.
    void NoteCloud(nlohmann::ordered_json answer);
    void NoteAd(nlohmann::ordered_json answer);
    // The last digest and the end line; the recording is complete after it.
    void Finish(std::int64_t lastFrame);

    void BeforeStep(FrameInputs& inputs) override;
    void AfterStep(std::int64_t frame, double dt) override;

private:
    void WriteDigest(std::int64_t frame, bool end);

    SessionWriter writer;
    World& world;
    const OffsetUtcClock& clock;
    double step;
    WindowSize size;
    double offset;
    std::int64_t current = 0;
    double elapsed = 0;
    double nextDigestAt = 1;
    std::int64_t lastDigest = 0;
    bool finished = false;
};

} // namespace engine
