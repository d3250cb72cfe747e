#include "engine/platform/AdvertisingId.h"

#include "engine/core/PlaceFile.h"
#include "engine/platform/Sha256.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

constexpr std::size_t machineIdDigits = 32;
constexpr std::size_t idLength = 36;

std::string Cause(int error) { return std::strerror(error); }

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view Trim(std::string_view text)
{
    const char* space = " \t\r\n";
    std::size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// At most `limit` bytes of a small file; nothing when it cannot be read,
// with the cause in `error`.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::size_t limit, int& error)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return std::nullopt;
    }
    std::string text(limit, '\0');
    ssize_t got = ::read(fd, text.data(), text.size());
    error = errno;
    ::close(fd);
    if (got < 0) return std::nullopt;
    text.resize(static_cast<std::size_t>(got));
    return text;
}

// A machine id is 32 hex digits; an empty, all-zero or "uninitialized" one
// (a system image not booted yet) names no machine.
std::optional<std::string> ParseMachineId(std::string_view text)
{
    text = Trim(text);
    if (text.size() != machineIdDigits) return std::nullopt;
    std::string id;
    bool allZero = true;
    for (char c : text) {
        if (!IsHex(c)) return std::nullopt;
        allZero = allZero && c == '0';
        id.push_back(Lower(c));
    }
    if (allZero) return std::nullopt;
    return id;
}

// Sets the version and variant bits of a random UUID, so the text looks like
// any other advertising id, and writes it 8-4-4-4-12.
std::string Format(std::array<std::uint8_t, 16> bytes)
{
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
    std::string text;
    text.reserve(idLength);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text += fmt::format("{:02x}", bytes[i]);
    }
    return text;
}

std::optional<std::string> ParseId(std::string_view text)
{
    text = Trim(text);
    if (text.size() != idLength) return std::nullopt;
    std::string id;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !IsHex(text[i])) return std::nullopt;
        id.push_back(Lower(text[i]));
    }
    return id;
}

void EnsureFolder(const std::filesystem::path& folder)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return;
        throw std::runtime_error(
            fmt::format("DesktopAdvertisingId::Get(): '{}' exists and is not a folder", folder.string()));
    }
    std::filesystem::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder) EnsureFolder(parent);
    if (::mkdir(folder.c_str(), 0700) == 0)
        ::chmod(folder.c_str(), 0700); // whatever the umask took, never more than owner-only
    else if (errno != EEXIST)
        throw std::runtime_error(
            fmt::format("DesktopAdvertisingId::Get(): cannot create '{}': {}", folder.string(), Cause(errno)));
}

} // namespace

DesktopAdvertisingId::DesktopAdvertisingId(DesktopAdvertisingIdDef def) : def(std::move(def)) {}

std::string DesktopAdvertisingId::FromMachineId(std::string_view machineId, std::string_view key)
{
    std::optional<std::string> id = ParseMachineId(machineId);
    if (!id) throw std::runtime_error("DesktopAdvertisingId::FromMachineId(): not a machine id");
    Sha256::Digest digest = Sha256::Hmac(key, *id);
    std::array<std::uint8_t, 16> bytes {};
    std::copy_n(digest.begin(), bytes.size(), bytes.begin());
    return Format(bytes);
}

std::string DesktopAdvertisingId::Get()
{
    if (id) return *id;
    for (const std::filesystem::path& path : def.machineIdPaths) {
        int error = 0;
        std::optional<std::string> text = ReadSmallFile(path, 128, error);
        if (text && ParseMachineId(*text)) {
            id = FromMachineId(*text, def.key);
            return *id;
        }
    }
    id = FromFallbackFile();
    return *id;
}

std::string DesktopAdvertisingId::FromFallbackFile() const
{
    if (def.fallbackFolder.empty())
        throw std::runtime_error("DesktopAdvertisingId::Get(): this machine has no machine id and no folder was "
                                 "given to keep a stand-in in");
    const std::filesystem::path path = def.fallbackFolder / fallbackFileName;

    // Kept from an earlier run. A file that holds something else is the
    // player's, not ours to replace: the lookup fails instead.
    int readError = 0;
    if (std::optional<std::string> text = ReadSmallFile(path, 128, readError)) {
        if (std::optional<std::string> kept = ParseId(*text)) return *kept;
        throw std::runtime_error(fmt::format(
            "DesktopAdvertisingId::Get(): '{}' does not hold an advertising id; it is left untouched", path.string()));
    }
    if (readError != ENOENT)
        throw std::runtime_error(
            fmt::format("DesktopAdvertisingId::Get(): cannot read '{}': {}", path.string(), Cause(readError)));

    std::array<std::uint8_t, 16> bytes {};
    // getentropy: the system's random source on the desktop and in the
    // browser (crypto.getRandomValues) alike.
    if (::getentropy(bytes.data(), bytes.size()) != 0)
        throw std::runtime_error(fmt::format("DesktopAdvertisingId::Get(): no random bytes: {}", Cause(errno)));
    std::string fresh = Format(bytes);

    // Written whole under a temporary name, then linked into place: a crash
    // leaves no half-written id, and if another process got there first its
    // id wins and ours is dropped.
    EnsureFolder(def.fallbackFolder);
    const std::filesystem::path temporary = def.fallbackFolder / fmt::format(".{}.{}", fallbackFileName, ::getpid());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw std::runtime_error(
            fmt::format("DesktopAdvertisingId::Get(): cannot create '{}': {}", temporary.string(), Cause(errno)));
    std::string line = fresh + "\n";
    bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
    int writeError = errno;
    ::close(fd);
    if (!written) {
        ::unlink(temporary.c_str());
        throw std::runtime_error(
            fmt::format("DesktopAdvertisingId::Get(): cannot write '{}': {}", temporary.string(), Cause(writeError)));
    }
    const int linkError = PlaceNewFile(temporary, path);
    if (linkError != 0) {
        if (linkError == EEXIST) return FromFallbackFile();
        throw std::runtime_error(
            fmt::format("DesktopAdvertisingId::Get(): cannot create '{}': {}", path.string(), Cause(linkError)));
    }
    if (int dir = ::open(def.fallbackFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return fresh;
}

std::unique_ptr<AdvertisingIdSource> CreateDeviceAdvertisingId(DesktopAdvertisingIdDef def)
{
    // Android: the id comes from the platform's advertising-id service
    // through the Java bridge, blocking until it answers: the host player
    // class's static field "currentActivity", passed to the static method
    // "getAdvertisingIdInfo" of "com.google.android.gms.ads.identifier.AdvertisingIdClient",
    // then "getId" on what that returns. An AndroidAdvertisingId source
    // returned from here keeps every caller unchanged.
    return std::make_unique<DesktopAdvertisingId>(std::move(def));
}

} // namespace engine
