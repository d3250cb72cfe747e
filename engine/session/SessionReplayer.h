#pragma once
// Plays a recorded session back: each frame gets the recorded events,
// duration, UI size and clock offset in place of the platform's, the cloud
// answers arrive in the frames they arrived in (ReplayCloudStore), and after
// each frame that has a recorded digest the state's digest is compared with
// it. The first difference stops the replay with the frame and the section.

#include "engine/session/FrameHook.h"
#include "engine/session/SessionCloudStores.h"
#include "engine/session/SessionFile.h"

#include <optional>
#include <string>

namespace engine {

class OffsetUtcClock;
class World;

struct ReplayDifference {
    std::int64_t frame = 0;
    std::string section;
    std::string recorded;
    std::string replayed;
    // One sentence for the player or the tester.
    std::string Describe() const;
};

class SessionReplayer final : public FrameHook {
public:
    SessionReplayer(Session session, World& world, OffsetUtcClock& clock);

    const SessionHeader& Header() const { return session.header; }
    std::int64_t LastFrame() const { return session.lastFrame; }
    // The recorded cloud answers, for the ReplayCloudStore the game is given.
    ReplayCloudStore::Answers CloudAnswers() const;
    // Where the cloud answers come from; BeginFrame is called on it.
    void SetCloud(ReplayCloudStore* store) { cloud = store; }
    // The replay's own cloud store reports a request the recording did not make.
    void CloudMismatch(std::string message);
    // An ad network answered the game: it must be the recording's next
    // answer, in the same frame. (The desktop's network is simulated from
    // the frames, so its answers are checked, not replaced.)
    void ObserveAd(const nlohmann::ordered_json& answer);

    const std::optional<ReplayDifference>& Difference() const { return difference; }
    std::size_t DigestsMatched() const { return matched; }
    // Set when the platform's own quit (a closed window) reached the frame.
    bool QuitByViewer() const { return quitByViewer; }

    void BeforeStep(FrameInputs& inputs) override;
    void AfterStep(std::int64_t frame, double dt) override;

private:
    Session session;
    World& world;
    OffsetUtcClock& clock;
    ReplayCloudStore* cloud = nullptr;
    std::size_t next = 0;
    std::vector<const SessionEntry*> ads;
    std::size_t nextAd = 0;
    std::vector<const SessionEntry*> digests;
    std::int64_t current = 0;
    WindowSize size;
    std::optional<ReplayDifference> difference;
    std::size_t matched = 0;
    bool quitByViewer = false;
};

} // namespace engine
