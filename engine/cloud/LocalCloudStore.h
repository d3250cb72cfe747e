#pragma once
// The embedded cloud object store: the objects live in an SQLite file in a
// folder of their own, apart from the save folder, so deleting the save
// folder (what a reinstall does) leaves them for the next launch to restore
// from. It behaves like the REST client: ids of 10 letters and digits,
// "Object not found." for an id it does not have, first match = the first
// created (ties by id), work done on a worker thread and answered through the
// main-thread queue. Each request counts in the queue's JobGate until its
// answer is posted, so a deterministic frame loop can wait for it.

#include "engine/cloud/CloudStore.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace engine {

struct LocalCloudStoreDef {
    // Made with mode 0700 when missing; the database is folder/cloud.db
    // (mode 0600). Empty: every request fails with CloudErrorKind::Storage.
    std::filesystem::path folder;
    // False for a scratch store thrown away when its run ends (a tool's):
    // its writes then wait for no sync to the disk. The game's own backup
    // stays durable.
    bool durable = true;
};

class LocalCloudStore final : public CloudStore {
public:
    static constexpr const char* databaseFileName = "cloud.db";

    // Touches no file: the database is opened by the first request, on the
    // worker thread.
    LocalCloudStore(LocalCloudStoreDef def, MainThreadQueue& queue);
    ~LocalCloudStore() override;

    void Initialize(std::string appId, std::string key) override;
    void CountAsync(const CloudQuery& query, CountCallback done) override;
    void FirstAsync(const CloudQuery& query, FirstCallback done) override;
    void SaveAsync(CloudObject object, SaveCallback done) override;
    void Shutdown() override;
    // Seeds the new objects' ids so a deterministic run makes the same ones
    // (by default the seed is random). Call before the first request.
    void SeedIds(std::uint64_t seed);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace engine
