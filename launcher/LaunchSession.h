#pragma once
// What makes a run reproducible, set up around the World: the fixed game
// clock (--clock-start), waiting for background work at each frame's start
// (headless), and recording (--record) or replaying (--replay) a session.
// The launcher asks it for the values a run starts from, gives it the cloud
// store to wrap, and installs it as the frame loop's hook.

#include "launcher/Options.h"

#include "engine/cloud/CloudStore.h"
#include "engine/core/SteppedUtcClock.h"
#include "engine/session/FrameHook.h"
#include "engine/session/SessionCloudStores.h"
#include "engine/session/SessionRecorder.h"
#include "engine/session/SessionReplayer.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>

namespace engine {
class FrameLoop;
class OffsetUtcClock;
class World;
} // namespace engine

class LaunchSession final : public engine::FrameHook {
public:
    // Reads the recording to replay, checks the save it started from and
    // copies that save aside, so a replay never touches the player's files.
    // Throws std::runtime_error saying what is wrong.
    explicit LaunchSession(const LaunchOptions& options);
    ~LaunchSession() override;

    bool Replaying() const { return replaySession.has_value() || replayer != nullptr; }
    // The values the run starts from: the options', or the recording's.
    // Call first: the seed is the recording's when replaying.
    std::uint64_t Seed(std::uint64_t fallback);
    double ClockOffset() const;
    bool Autopilot() const;
    std::string AdId() const;
    std::string DataDir() const;
    // A replay's window opens at the recorded size.
    std::optional<engine::WindowSize> ReplayWindow() const
    {
        return replaySession ? std::optional<engine::WindowSize>(replaySession->header.window) : std::nullopt;
    }
    // The game's clock before any offset: stepped with the frames, or the system's.
    std::unique_ptr<engine::UtcClock> MakeClock();

    // The cloud store the game gets: the real one (wrapped when recording)
    // or the recorded answers.
    std::unique_ptr<engine::CloudStore> MakeCloud(engine::World& world);

    // Starts recording or replaying with the frame loop; call before the first frame.
    void Attach(engine::World& world, engine::FrameLoop& loop, engine::OffsetUtcClock& clock);
    // Replay: the recording is over or has differed, so the run stops.
    bool ReplayDone(std::int64_t frames) const;
    // Ends the recording, or reports the replay's verdict on stdout; returns
    // the process's exit code.
    int Finish(std::int64_t frames);

    void BeforeStep(engine::FrameInputs& inputs) override;
    void AfterStep(std::int64_t frame, double dt) override;

private:
    const LaunchOptions& options;
    std::optional<engine::Session> replaySession;
    std::filesystem::path replaySaveCopy;
    engine::SteppedUtcClock* stepped = nullptr;
    std::unique_ptr<engine::SessionRecorder> recorder;
    std::unique_ptr<engine::SessionReplayer> replayer;
    engine::ReplayCloudStore* replayCloud = nullptr;
    engine::World* world = nullptr;
    std::string startSave;
    nlohmann::ordered_json startSaveData;
    std::string cloudBackend;
    bool awaitJobs = false;
    std::uint64_t runSeed = 0;
};
