#pragma once
// The device's advertising identifier: the stable per-device text the cloud
// backup files the player's progress under.
//
// On Android it is the platform's advertising id. The desktop has none, so
// it stands in a text of the same shape (8-4-4-4-12 lower-case hex) derived
// from the machine id by a keyed hash: stable for the machine, never the
// machine id itself, and different from what any other program derives from
// the same machine id. Without a machine id, a random one is made once and
// kept in a file.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AdvertisingIdSource {
public:
    virtual ~AdvertisingIdSource() = default;
    // The same text on every call of a run. Throws std::runtime_error when
    // the device cannot give one; callers treat it like a failed lookup.
    virtual std::string Get() = 0;
};

// A given identifier, for tests and for the --ad-id option.
class FixedAdvertisingId : public AdvertisingIdSource {
public:
    explicit FixedAdvertisingId(std::string id) : id(std::move(id)) {}
    std::string Get() override { return id; }

private:
    std::string id;
};

// The HMAC key of the desktop derivation. It is not a secret: it only keeps
// our identifier apart from other programs' derivations of the machine id.
// A deployment may choose its own; changing it changes every desktop's id
// and so loses the link to their cloud backups.
inline constexpr std::string_view defaultAdvertisingIdKey = "drift-garage/advertising-id/v1";

struct DesktopAdvertisingIdDef {
    // Tried in order; the first that holds a valid machine id is used.
    std::vector<std::filesystem::path> machineIdPaths = {"/etc/machine-id", "/var/lib/dbus/machine-id"};
    // Where the random stand-in is kept when there is no machine id (the
    // folder of the local cloud store); made owner-only when missing.
    std::filesystem::path fallbackFolder;
    std::string key = std::string(defaultAdvertisingIdKey);
};

class DesktopAdvertisingId : public AdvertisingIdSource {
public:
    static constexpr const char* fallbackFileName = "advertising-id";

    explicit DesktopAdvertisingId(DesktopAdvertisingIdDef def);
    std::string Get() override;

    // The identifier of a machine id (32 hex digits, any case) under a key.
    static std::string FromMachineId(std::string_view machineId, std::string_view key);

private:
    std::string FromFallbackFile() const;

    DesktopAdvertisingIdDef def;
    std::optional<std::string> id;
};

// The device's own source: on the desktop the derivation above.
std::unique_ptr<AdvertisingIdSource> CreateDeviceAdvertisingId(DesktopAdvertisingIdDef def);

} // namespace engine
