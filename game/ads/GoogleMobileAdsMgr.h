#pragma once
// The ad manager: starts the advertising services and answers the device's
// advertising identifier. It lives on a node of the start scene and
// registers itself in Ins when that node is created.

#include "engine/scene/Component.h"

#include <string>

namespace game {

class GoogleMobileAdsMgr : public engine::Component {
public:
    static inline GoogleMobileAdsMgr* Ins = nullptr;

    // Starts the ad services and their first requests; returns at once.
    void Init();
    // The device's advertising identifier, from the World's
    // AdvertisingIdSource. Throws when the device cannot give one (or the
    // World has no source); callers treat that like a failed lookup.
    std::string GetAdId();

protected:
    void Awake() override { Ins = this; }
    void OnDestroy() override
    {
        if (Ins == this) Ins = nullptr;
    }
};

} // namespace game
