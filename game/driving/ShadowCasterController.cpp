#include "game/driving/ShadowCasterController.h"

#include "engine/world/ComponentRegistry.h"
#include "engine/scene/Node.h"

namespace game {

void ShadowCasterController::ReadSettings(ShadowCasterController& caster, engine::ComponentEntry& entry)
{
    if (entry.Has("rotp")) caster.rotp = engine::Quat::Euler(entry.Get<engine::Vec3>("rotp"));
}

void ShadowCasterController::Update(float) { GetNode().SetRotation(rotp); }

} // namespace game
