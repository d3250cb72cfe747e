#pragma once
// The cloud's answers are outside input: a recording session writes down
// each answer the game receives, with the frame it arrived in, and a replay
// hands the game the recorded answers in those frames instead of asking any
// store. Answers are matched to requests by the request's number, so a
// server that answers out of order replays as it happened.

#include "engine/cloud/CloudStore.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace engine {

class MainThreadQueue;

// What the game's state shows as the cloud backend while one of these
// stands in front of (or for) the real store.
class SessionCloudStore : public CloudStore {
public:
    const std::string& BackendName() const { return backend; }

protected:
    explicit SessionCloudStore(std::string backendName) : backend(std::move(backendName)) {}

private:
    std::string backend;
};

class RecordingCloudStore final : public SessionCloudStore {
public:
    // note gets each answer (a "cloud" entry of the recording) on the main
    // thread just before the game's callback sees it.
    using Note = std::function<void(nlohmann::ordered_json)>;
    RecordingCloudStore(std::unique_ptr<CloudStore> inner, std::string backendName, Note note);
    ~RecordingCloudStore() override;

    void Initialize(std::string appId, std::string key) override;
    void CountAsync(const CloudQuery& query, CountCallback done) override;
    void FirstAsync(const CloudQuery& query, FirstCallback done) override;
    void SaveAsync(CloudObject object, SaveCallback done) override;
    void Shutdown() override;

private:
    std::unique_ptr<CloudStore> inner;
    Note note;
    std::int64_t requests = 0;
};

class ReplayCloudStore final : public SessionCloudStore {
public:
    // answers: request number -> (frame, the recorded "cloud" entry).
    // mismatch gets a message when the game asks something other than what
    // the recording answered.
    using Answers = std::map<std::int64_t, std::pair<std::int64_t, nlohmann::ordered_json>>;
    ReplayCloudStore(Answers answers, std::string backendName, MainThreadQueue& queue, std::function<void(std::string)> mismatch);
    ~ReplayCloudStore() override;

    // Posts the answers due in this frame; call before the World steps it.
    void BeginFrame(std::int64_t frame);

    void Initialize(std::string appId, std::string key) override;
    void CountAsync(const CloudQuery& query, CountCallback done) override;
    void FirstAsync(const CloudQuery& query, FirstCallback done) override;
    void SaveAsync(CloudObject object, SaveCallback done) override;
    void Shutdown() override;

private:
    // The recorded answer to the next request, checked against its kind;
    // null when the recording ends first.
    const nlohmann::ordered_json* Next(const char* call, std::int64_t& frame);
    void Deliver(std::int64_t frame, std::function<void()> answer);

    Answers answers;
    MainThreadQueue& queue;
    std::function<void(std::string)> mismatch;
    std::int64_t requests = 0;
    std::int64_t current = 0;
    std::multimap<std::int64_t, std::function<void()>> held;
    std::shared_ptr<bool> open = std::make_shared<bool>(true);
};

} // namespace engine
