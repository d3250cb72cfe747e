#include "game/ads/GoogleMobileAdsMgr.h"

#include "engine/platform/AdvertisingId.h"
#include "engine/world/World.h"

namespace game {

void GoogleMobileAdsMgr::Init()
{
    // Nothing to start yet: the ad networks and their first requests arrive
    // with the rest of the ad manager.
}

std::string GoogleMobileAdsMgr::GetAdId() { return engine::World::Current().GetService<engine::AdvertisingIdSource>().Get(); }

} // namespace game
