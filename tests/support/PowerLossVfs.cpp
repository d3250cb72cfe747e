/*
 * Registers a SQLite layer that forwards file work to the default one and shadows tracked files in
 * memory as synced bytes plus an ordered queue of changes. Open builds a File in memory SQLite
 * supplies and ties it to a Disk entry shared by path. Write and Truncate queue their change there
 * before passing it on, and Sync folds the queue into the synced bytes. These three first ask
 * Record, which refuses once the power is cut. Restore may erase entries that open Files point to,
 * hence the need for closed connections.
 */
#include "support/PowerLossVfs.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <stdexcept>

namespace test_storage {

struct PowerLossVfs::File {
    // Has to stay the first member: SQLite hands back a sqlite3_file* that is cast straight to
    // File*.
    sqlite3_file base;
    PowerLossVfs* owner;
    sqlite3_file* real;
    Disk* disk; // null for files a power cut does not concern (temporary ones)
    std::string path;
};

namespace {

std::string NameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The wrapped layer's file lies right after ours, 8-byte aligned.
constexpr std::size_t RealOffset() { return (sizeof(PowerLossVfs::File) + 7) & ~std::size_t{7}; }

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<PowerLossVfs::File*>(f)->real; }

// The methods that do not change what a disk holds go straight through.

int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) { return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags); }
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag); }
// Memory-mapped reads would bypass nothing we model, but the simplest sound
// answer is to offer none: SQLite then reads through Read.
int Fetch(sqlite3_file*, long long, int, void** out)
{
    *out = nullptr;
    return SQLITE_OK;
}
int Unfetch(sqlite3_file*, long long, void*) { return SQLITE_OK; }

} // namespace

bool PowerLossVfs::Record(EventKind kind, const std::string& path)
{
    // With cutAt = 3, events 0, 1 and 2 pass; the next call finds three recorded, sets dead and is
    // refused. Refused events are not added, so the count stays where the cut happened.
    if (cutAt && events.size() >= *cutAt) dead = true;
    if (dead) return false;
    events.push_back({kind, NameOf(path)});
    return true;
}

void PowerLossVfs::Apply(std::string& bytes, const Pending& p)
{
    if (p.kind == EventKind::Truncate) {
        if (static_cast<std::int64_t>(bytes.size()) > p.offset) bytes.resize(static_cast<std::size_t>(p.offset));
        return;
    }
    const auto end = static_cast<std::size_t>(p.offset) + p.bytes.size();
    // A gap before the write is filled with zeros: 2 bytes at offset 6 of a 4-byte image give 8
    // bytes, with 4 and 5 zero. Restore can make such gaps by dropping an earlier write.
    if (bytes.size() < end) bytes.resize(end, '\0');
    bytes.replace(static_cast<std::size_t>(p.offset), p.bytes.size(), p.bytes);
}

int PowerLossVfs::Close(sqlite3_file* f)
{
    auto* file = reinterpret_cast<File*>(f);
    const int rc = file->real->pMethods ? file->real->pMethods->xClose(file->real) : SQLITE_OK;
    // Open used placement new, so the destructor runs by hand to release path; the real file is
    // closed first because it is reached through this object.
    file->~File();
    return rc;
}

int PowerLossVfs::Read(sqlite3_file* f, void* out, int n, long long offset)
{
    auto* file = reinterpret_cast<File*>(f);
    // The real file already holds the unsynced writes, so a connection sees its own changes. Reads
    // keep working after the cut.
    return file->real->pMethods->xRead(file->real, out, n, offset);
}

int PowerLossVfs::Write(sqlite3_file* f, const void* data, int n, long long offset)
{
    auto* file = reinterpret_cast<File*>(f);
    if (file->disk) {
        // Refused before anything changes, so neither the queue nor the real file gets a write
        // from after the cut.
        if (!file->owner->Record(EventKind::Write, file->path)) return SQLITE_IOERR_WRITE;
        file->disk->unsynced.push_back({EventKind::Write, offset, std::string(static_cast<const char*>(data), static_cast<std::size_t>(n))});
    }
    return file->real->pMethods->xWrite(file->real, data, n, offset);
}

int PowerLossVfs::Truncate(sqlite3_file* f, long long size)
{
    auto* file = reinterpret_cast<File*>(f);
    if (file->disk) {
        if (!file->owner->Record(EventKind::Truncate, file->path)) return SQLITE_IOERR_TRUNCATE;
        file->disk->unsynced.push_back({EventKind::Truncate, size, {}});
    }
    return file->real->pMethods->xTruncate(file->real, size);
}

int PowerLossVfs::Sync(sqlite3_file* f, int flags)
{
    auto* file = reinterpret_cast<File*>(f);
    if (!file->disk) return file->real->pMethods->xSync(file->real, flags);
    if (!file->owner->Record(EventKind::Sync, file->path)) return SQLITE_IOERR_FSYNC;
    // The model is the disk: everything written so far is now durable.
    for (const Pending& p : file->disk->unsynced) Apply(file->disk->synced, p);
    file->disk->unsynced.clear();
    return SQLITE_OK;
}

int PowerLossVfs::FileSize(sqlite3_file* f, long long* size)
{
    auto* file = reinterpret_cast<File*>(f);
    return file->real->pMethods->xFileSize(file->real, size);
}

int PowerLossVfs::Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* owner = static_cast<PowerLossVfs*>(vfs->pAppData);
    auto* file = new (f) File{};
    file->owner = owner;
    file->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + RealOffset());
    // Cleared first, so that after a failed xOpen a non-null value means the real layer set it and
    // its file still needs closing.
    file->real->pMethods = nullptr;
    const int rc = owner->real->xOpen(owner->real, name, file->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (file->real->pMethods) file->real->pMethods->xClose(file->real);
        file->~File();
        // Tells SQLite there is nothing to close; otherwise it would call Close on a File already
        // destroyed.
        f->pMethods = nullptr;
        return rc;
    }
    static const sqlite3_io_methods methods = [] {
        sqlite3_io_methods m{};
        // Version 2 adds the shared-memory methods and version 3 adds xFetch and xUnfetch; a lower
        // number would keep SQLite from using them.
        m.iVersion = 3;
        m.xClose = &PowerLossVfs::Close;
        m.xRead = &PowerLossVfs::Read;
        m.xWrite = &PowerLossVfs::Write;
        m.xTruncate = &PowerLossVfs::Truncate;
        m.xSync = &PowerLossVfs::Sync;
        m.xFileSize = &PowerLossVfs::FileSize;
        m.xLock = Lock;
        m.xUnlock = Unlock;
        m.xCheckReservedLock = CheckReservedLock;
        m.xFileControl = FileControl;
        m.xSectorSize = SectorSize;
        m.xDeviceCharacteristics = DeviceCharacteristics;
        m.xShmMap = ShmMap;
        m.xShmLock = ShmLock;
        m.xShmBarrier = ShmBarrier;
        m.xShmUnmap = ShmUnmap;
        m.xFetch = Fetch;
        m.xUnfetch = Unfetch;
        return m;
    }();
    f->pMethods = &methods;
    if (name && (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL))) {
        file->path = name;
        // Reopening a path finds its existing entry, pending writes included. std::map does not
        // move its elements, so the pointer kept in File stays valid as other files are added.
        auto [it, added] = owner->disks.try_emplace(file->path);
        // A file met for the first time was there before the power could
        // fail: all of it is durable.
        if (added) it->second.synced = ReadWhole(file->path);
        file->disk = &it->second;
    }
    return SQLITE_OK;
}

int PowerLossVfs::Delete(sqlite3_vfs* vfs, const char* name, int syncDir)
{
    auto* owner = static_cast<PowerLossVfs*>(vfs->pAppData);
    if (owner->dead) return SQLITE_IOERR_DELETE;
    // A file later created under this name starts afresh. Any File on the entry must be closed by
    // now, as its disk pointer leads here.
    owner->disks.erase(name);
    return owner->real->xDelete(owner->real, name, syncDir);
}

PowerLossVfs::PowerLossVfs() : real(sqlite3_vfs_find(nullptr)), self(std::make_unique<sqlite3_vfs>())
{
    if (!real) throw std::runtime_error("PowerLossVfs: SQLite has no default file layer");
    *self = *real;
    self->zName = "power-loss";
    // Open and Delete get back to this object through pAppData, and hand the default layer its own
    // vfs, whose pAppData is untouched.
    self->pAppData = this;
    // Room for both objects in one allocation. RealOffset rounds up to a multiple of 8: a File of
    // 100 bytes would put the real one at 104.
    self->szOsFile = static_cast<int>(RealOffset()) + real->szOsFile;
    self->xOpen = &PowerLossVfs::Open;
    self->xDelete = &PowerLossVfs::Delete;
    if (sqlite3_vfs_register(self.get(), 1) != SQLITE_OK) throw std::runtime_error("PowerLossVfs: cannot register");
}

PowerLossVfs::~PowerLossVfs()
{
    // Connections must be closed before this, as they keep using the vfs.
    sqlite3_vfs_unregister(self.get());
    sqlite3_vfs_register(real, 1);
}

void PowerLossVfs::Restore(Survivors survivors, std::uint64_t seed)
{
    // One generator serves the files in path order, so the same seed and queues keep the same
    // writes.
    std::mt19937_64 random(seed);
    for (auto it = disks.begin(); it != disks.end();) {
        auto& [path, disk] = *it;
        // A file removed since (a log after its last checkpoint, a start-up's
        // scratch file) stays removed: its bytes were durable elsewhere first.
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) {
            it = disks.erase(it);
            continue;
        }
        std::string bytes = disk.synced;
        if (survivors == Survivors::Some)
            for (const Pending& p : disk.unsynced)
                if (random() & 1) Apply(bytes, p);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("PowerLossVfs::Restore(): cannot write " + path);
        disk.synced = std::move(bytes);
        disk.unsynced.clear();
        ++it;
    }
    // The events stay recorded, so the next ArmCutAt index goes on from EventCount(): after 40
    // events, 40 cuts before the very next one.
    dead = false;
    cutAt.reset();
}

} // namespace test_storage
