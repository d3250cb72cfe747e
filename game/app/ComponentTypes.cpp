/*
 * Ties the type names used in object templates to the C++ classes that implement them. The
 * engine's interface, physics and render types go in first, then the game's own. A type with
 * settings also passes a reader, which receives the component and its template entry; the others
 * are registered by name alone. Two of the readers do more than read values: one fills the screen
 * factory and one links a node.
 */
#include "game/app/ComponentTypes.h"

#include "game/ads/GoogleMobileAdsMgr.h"
#include "game/app/GameMain.h"
#include "game/app/GameMgr.h"
#include "game/app/ScreenTypes.h"
#include "game/data/PlayerDate.h"
#include "game/driving/CameraAdapt.h"
#include "game/driving/CameraController.h"
#include "game/driving/CameraDepthController.h"
#include "game/driving/StageLook.h"
#include "game/driving/Rotate.h"
#include "game/driving/ShadowCasterController.h"
#include "game/driving/TouchTool.h"
#include "game/garage/CarItem.h"
#include "game/garage/CarModelMgr.h"
#include "game/garage/FlyCombineImg.h"
#include "game/garage/FlyGold.h"
#include "game/garage/GiftItem.h"
#include "game/garage/LoopList.h"
#include "game/ui/BaseLoopList.h"
#include "game/ui/UIMgr.h"
#include "game/ui/UIResource.h"

#include "engine/gui/GuiComponentTypes.h"
#include "engine/physics/PhysicsComponentTypes.h"
#include "engine/render/RenderComponentTypes.h"
#include "engine/world/ComponentRegistry.h"

namespace game {

void RegisterComponentTypes(engine::ComponentRegistry& registry)
{
    // Every component type a template may name is registered here, engine
    // ones (UI widgets, colliders, renderers) and game ones alike, so that a
    // template naming a type nobody registered fails its load.
    engine::RegisterGuiComponents(registry);
    engine::RegisterPhysicsComponents(registry);
    engine::RegisterRenderComponents(registry);

    registry.Register<GameMain>("GameMain");
    // The name is the text that templates use, so renaming it here means changing every template
    // that mentions it.
    registry.Register<GameMgr>("GameMgr", GameMgr::ReadSettings);
    registry.Register<GoogleMobileAdsMgr>("GoogleMobileAdsMgr");
    registry.Register<PlayerDate>("PlayerDate");
    registry.Register<CameraController>("CameraController");
    registry.Register<CameraAdapt>("CameraAdapt", CameraAdapt::ReadSettings);
    registry.Register<StageLook>("StageLook");
    registry.Register<CameraDepthController>("CameraDepthController", CameraDepthController::ReadSettings);
    registry.Register<ShadowCasterController>("ShadowCasterController", ShadowCasterController::ReadSettings);
    registry.Register<Rotate>("Rotate");
    registry.Register<TouchTool>("TouchTool", TouchTool::ReadSettings);
    registry.Register<BaseLoopList>("BaseLoopList", BaseLoopList::ReadSettings);
    // The lambda takes a LoopList and passes it to the base list's reader, so both list types
    // accept the same settings.
    registry.Register<LoopList>("LoopList", [](LoopList& list, engine::ComponentEntry& entry) { BaseLoopList::ReadSettings(list, entry); });
    registry.Register<CarModelMgr>("CarModelMgr", CarModelMgr::ReadSettings);
    registry.Register<CarItem>("CarItem", CarItem::ReadSettings);
    registry.Register<GiftItem>("GiftItem");
    registry.Register<FlyCombineImg>("FlyCombineImg", FlyCombineImg::ReadSettings);
    registry.Register<FlyGold>("FlyGold", FlyGold::ReadSettings);
    // The entry is ignored: this hook serves to fill the factory with the screen types as the
    // component is set up from its template.
    registry.Register<UIResource>("UIResource", [](UIResource& factory, engine::ComponentEntry&) { RegisterScreenTypes(factory); });
    registry.Register<UIMgr>("UIMgr", [](UIMgr& mgr, engine::ComponentEntry& entry) {
        // The node arrives through a callback that holds the manager by reference, so the manager
        // must still exist when it runs. Only a plain pointer is kept, which gives the manager no
        // ownership of the node.
        entry.NodeRef("uiRoot", [&mgr](engine::Node& node) { mgr.uiRoot = &node; });
    });
}

} // namespace game
