/*
 * Builds one JSON object with the state of the reward panels and their video service. Each section
 * starts from whether its screen is open, then adds values taken from the loaded panel, the player
 * data or the service. A missing source gives a default Json value or false, so the reply can be
 * built while no panel is loaded.
 */
#include "game/ads/PanelsState.h"

#include "game/ads/GetCoinsUI.h"
#include "game/ads/OffLineUI.h"
#include "game/ads/RewardedVideoService.h"
#include "game/ads/TimeItemUI.h"
#include "game/data/PlayerDate.h"
#include "game/ui/UIMgr.h"

#include "engine/world/World.h"

#include <exception>

namespace game {
namespace {

using Json = engine::StateSections::Json;

template <typename T>
T* Loaded(UIType type)
{
    return UIMgr::ins ? UIMgr::ins->LoadedUI<T>(type) : nullptr;
}

bool IsOpen(UIType type) { return UIMgr::ins && UIMgr::ins->GetUI(type); }

} // namespace

Json DescribePanels(const engine::World& world)
{
    Json out;
    Json boost;
    boost["open"] = IsOpen(UIType::TimeItemUI);
    boost["nextStep"] = Json();
    boost["wheelFill"] = Json();
    // CaulateNowAddNum() dereferences PlayerDate::ins without a check, so the test belongs here.
    if (auto* panel = Loaded<TimeItemUI>(UIType::TimeItemUI); panel && PlayerDate::ins) {
        try {
            // This call reads the step table first and throws on a bad row. The placeholders set
            // above then stay in the reply, next to the error text.
            boost["nextStep"] = panel->CaulateNowAddNum();
            boost["steps"] = panel->Steps().size();
            boost["wheelFill"] = panel->WheelFill();
        } catch (const std::exception& e) {
            boost["error"] = e.what();
        }
    }
    out["boost"] = boost;

    Json offline;
    offline["open"] = IsOpen(UIType::OffLineUI);
    auto* offPanel = Loaded<OffLineUI>(UIType::OffLineUI);
    offline["goldOnShow"] = offPanel ? Json(offPanel->shownGold.ToString()) : Json();
    offline["isGetAward"] = offPanel ? Json(offPanel->isGetAward) : Json();
    out["offline"] = offline;

    Json coins;
    coins["open"] = IsOpen(UIType::GetCoinsUI);
    coins["VideoGetGold"] = PlayerDate::ins ? Json(PlayerDate::ins->VideoGetGold().ToString()) : Json();
    auto* coinsPanel = Loaded<GetCoinsUI>(UIType::GetCoinsUI);
    coins["waitsForVideo"] = coinsPanel && coinsPanel->WaitsForVideo();
    out["freeCoins"] = coins;

    auto* service = world.FindService<RewardedVideoService>();
    out["video"] = service ? service->Describe() : Json();
    return out;
}

} // namespace game
