/*
 * Plays a recorded session into a World and notes where the run departs from it. BeforeStep swaps
 * the frame's live inputs for the recorded ones and collects its digests; ObserveAd compares each
 * ad answer with the next recorded one; AfterStep compares the digests with the World's state.
 * They share difference: once it is set, the comparing stops. BeforeStep must come first in each
 * frame, as the others use what it stored.
 */
#include "engine/session/SessionReplayer.h"

#include "engine/core/UtcClock.h"
#include "engine/session/StateDigestOf.h"

#include <fmt/format.h>

#include <algorithm>

namespace engine {

std::string ReplayDifference::Describe() const
{
    if (recorded.empty() && replayed.empty()) return fmt::format("frame {}: section \"{}\" differs from the recording", frame, section);
    return fmt::format("frame {}: section \"{}\" differs from the recording (recorded {}, replayed {})", frame, section,
                       recorded.empty() ? "nothing" : recorded, replayed.empty() ? "nothing" : replayed);
}

SessionReplayer::SessionReplayer(Session s, World& w, OffsetUtcClock& c) : session(std::move(s)), world(w), clock(c)
{
    clock.SetOffsetSeconds(session.header.clockOffset);
    size = session.header.window;
    // These pointers, like those in digests, point into session.entries, which must not change
    // from here on.
    for (const SessionEntry& e : session.entries)
        if (e.body.contains("ad")) ads.push_back(&e);
}

void SessionReplayer::ObserveAd(const nlohmann::ordered_json& answer)
{
    if (difference) return;
    // Ad answers must come in the recorded order and in the same frame; past the last one expected
    // is null, and any further answer is a difference.
    const SessionEntry* expected = nextAd < ads.size() ? ads[nextAd] : nullptr;
    if (!expected || expected->frame != current || expected->body["ad"] != answer) {
        difference = ReplayDifference{current, "ads", expected ? fmt::format("{} in frame {}", expected->body["ad"].dump(), expected->frame) : "",
                                      answer.dump()};
        return;
    }
    ++nextAd;
}

ReplayCloudStore::Answers SessionReplayer::CloudAnswers() const
{
    ReplayCloudStore::Answers answers;
    for (const SessionEntry& e : session.entries)
        if (auto it = e.body.find("cloud"); it != e.body.end()) answers[(*it)["q"].get<std::int64_t>()] = {e.frame, *it};
    return answers;
}

void SessionReplayer::CloudMismatch(std::string message)
{
    if (!difference) difference = ReplayDifference{current, "cloud", "", ""};
    difference->recorded = std::move(message);
}

void SessionReplayer::BeforeStep(FrameInputs& inputs)
{
    current = inputs.frame;
    // A viewer's quit must still reach the game, so it is looked for before the live events are
    // cleared. Every other live event is dropped.
    const bool viewerQuit = std::any_of(inputs.events.begin(), inputs.events.end(),
                                        [](const InputEvent& e) { return e.type == InputEventType::Quit; });
    inputs.events.clear();
    if (viewerQuit) {
        quitByViewer = true;
        InputEvent quit;
        quit.type = InputEventType::Quit;
        inputs.events.push_back(quit);
    }
    // dt applies to one frame and goes back to the fixed step each time; size and offset hold
    // until a later entry changes them, as the recorder writes them only on change.
    inputs.dt = session.header.step;
    digests.clear();
    while (next < session.entries.size() && session.entries[next].frame <= current) {
        const SessionEntry& e = session.entries[next++];
        if (e.frame < current) continue;
        for (const auto& [key, value] : e.body.items()) {
            if (key == "in") {
                for (const auto& event : value) inputs.events.push_back(EventFromJson(event));
            } else if (key == "dt") {
                inputs.dt = value.get<double>();
            } else if (key == "size") {
                size = {value[0].get<int>(), value[1].get<int>()};
            } else if (key == "offset") {
                clock.SetOffsetSeconds(value.get<double>());
            } else if (key == "digest") {
                digests.push_back(&e);
            }
        }
    }
    // The recorded size wins over a replay window's own.
    inputs.size = size;
    if (cloud) cloud->BeginFrame(current);
}

void SessionReplayer::AfterStep(std::int64_t frame, double)
{
    // ObserveAd moves nextAd past each match, so a recorded answer still waiting at the end of its
    // frame did not come in the replay.
    if (!difference && nextAd < ads.size() && ads[nextAd]->frame <= frame)
        difference = ReplayDifference{frame, "ads", ads[nextAd]->body["ad"].dump(), ""};
    if (digests.empty() || difference) return;
    const StateDigest actual = StateDigestOf(world);
    auto find = [&](const std::string& section) -> std::string {
        for (const auto& [name, value] : actual)
            if (name == section) return value;
        return "";
    };
    for (const SessionEntry* e : digests) {
        const auto& recorded = e->body["digest"];
        for (const auto& [section, value] : recorded.items()) {
            const std::string replayed = find(section);
            if (replayed != value.get<std::string>()) {
                difference = ReplayDifference{frame, section, value.get<std::string>(), replayed};
                return;
            }
        }
        // The loop above finds recorded sections that changed or are gone; this one finds sections
        // that only the replay has.
        for (const auto& [section, value] : actual)
            if (!recorded.contains(section)) {
                difference = ReplayDifference{frame, section, "", value};
                return;
            }
        ++matched;
    }
}

} // namespace engine
