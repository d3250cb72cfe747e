#pragma once
// A small file system of the test's own (tmpfs), for a full or a read-only
// disk. Only root may mount one, so a test must do without it elsewhere.

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mount.h>

class SmallVolume {
public:
    explicit SmallVolume(const std::filesystem::path& where, const char* size) : path(where)
    {
        std::filesystem::create_directories(path);
        mounted = ::mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, (std::string("size=") + size).c_str()) == 0;
    }
    ~SmallVolume()
    {
        if (mounted) ::umount2(path.c_str(), MNT_DETACH);
    }
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;
    bool ReadOnly() { return ::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0; }
    void Fill()
    {
        std::ofstream filler(path / "filler", std::ios::binary);
        const std::string block(4096, '\0');
        for (int i = 0; i < 4096 && filler.write(block.data(), block.size()); ++i) filler.flush();
    }

    std::filesystem::path path;
    bool mounted = false;
};

