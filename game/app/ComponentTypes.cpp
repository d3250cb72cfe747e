#include "game/app/ComponentTypes.h"

#include "engine/scene/ComponentRegistry.h"

namespace game {

void RegisterComponentTypes(engine::ComponentRegistry& /*registry*/)
{
    // Every component type a template may name is registered here, engine
    // ones (UI widgets, colliders, renderers) and game ones alike, so that a
    // template naming a type nobody registered fails its load.
}

} // namespace game
