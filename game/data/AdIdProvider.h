#pragma once
// What the storage start-up needs of the ad manager: the device's
// advertising identifier, which keys the cloud copy of the save. The ad
// manager (ads/) answers it and registers here while its start-scene node
// lives, so the data layer never names the ad manager's class.

#include <string>

namespace game {

class AdIdProvider {
public:
    static inline AdIdProvider* ins = nullptr;

    virtual ~AdIdProvider() = default;

    // Throws when the device cannot give one; callers treat that like a
    // failed lookup.
    virtual std::string GetAdId() = 0;

protected:
    AdIdProvider() = default;
    AdIdProvider(const AdIdProvider&) = default;
    AdIdProvider& operator=(const AdIdProvider&) = default;
};

} // namespace game
