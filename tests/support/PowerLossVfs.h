#pragma once
// A SQLite file layer that can lose power. It wraps the default layer and
// becomes the default itself while it lives, so every database this process
// opens (the save store's included) goes through it unchanged.
//
// It keeps, for each main database and write-ahead log file, what a disk
// would hold after a power cut: the bytes as of the file's last sync, plus
// the writes made since, in order. Syncs reach no real disk (the model is the
// disk), which keeps a thousand saves quick.
//
// CutPower() makes the disk dead: every later write, sync and truncate
// fails, as if the machine had stopped. Once the connections are closed,
// Restore() puts on disk what survived: the synced bytes only (Survivors::
// None), or those plus a random subset of the unsynced writes (Survivors::
// Some), which is what a real disk may keep when its cache is lost.
//
// ArmCutAt(n) cuts the power just before event n (writes, syncs and
// truncates, counted over the layer's life), so a test can stop a save at
// each of its write points in turn.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

struct sqlite3_vfs;
struct sqlite3_file;

namespace test_storage {

class PowerLossVfs {
public:
    enum class Survivors { None, Some };
    enum class EventKind { Write, Sync, Truncate };
    struct Event {
        EventKind kind;
        std::string file; // the file's name, without its folder
    };

    // An open file of this layer (defined beside the layer's functions).
    struct File;

    PowerLossVfs();
    ~PowerLossVfs();
    PowerLossVfs(const PowerLossVfs&) = delete;
    PowerLossVfs& operator=(const PowerLossVfs&) = delete;

    // Events (writes, syncs, truncates of tracked files) seen so far.
    const std::vector<Event>& Events() const { return events; }
    std::size_t EventCount() const { return events.size(); }

    // Power is cut just before the event numbered `index` (counted over the
    // whole life of this layer) would happen.
    void ArmCutAt(std::size_t index) { cutAt = index; }
    void CutPower() { dead = true; }
    bool IsDead() const { return dead; }

    // Writes on disk what survived the cut and forgets the unsynced writes;
    // call it with every connection closed. Afterwards the disk works again.
    void Restore(Survivors survivors, std::uint64_t seed = 0);

private:
    struct Pending {
        EventKind kind;
        std::int64_t offset;
        std::string bytes; // the data written; for a truncate, empty, offset = new size
    };
    struct Disk {
        std::string synced;
        std::vector<Pending> unsynced;
    };
    // True when the event may go ahead; false once the power is cut.
    bool Record(EventKind kind, const std::string& path);
    static void Apply(std::string& bytes, const Pending& p);

    static int Open(sqlite3_vfs*, const char*, sqlite3_file*, int, int*);
    static int Delete(sqlite3_vfs*, const char*, int);
    static int Close(sqlite3_file*);
    static int Read(sqlite3_file*, void*, int, long long);
    static int Write(sqlite3_file*, const void*, int, long long);
    static int Truncate(sqlite3_file*, long long);
    static int Sync(sqlite3_file*, int);
    static int FileSize(sqlite3_file*, long long*);

    sqlite3_vfs* real = nullptr;
    std::unique_ptr<sqlite3_vfs> self;
    std::map<std::string, Disk> disks; // by full path
    std::vector<Event> events;
    std::optional<std::size_t> cutAt;
    bool dead = false;
};

} // namespace test_storage
