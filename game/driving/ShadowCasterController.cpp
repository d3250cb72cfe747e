#include "game/driving/ShadowCasterController.h"

#include "engine/world/ComponentRegistry.h"
#include "engine/scene/Node.h"

namespace game {

void ShadowCasterController::ReadSettings(ShadowCasterController& caster, engine::ComponentEntry& entry)
{
    if (entry.Has("rotp")) caster.rotp = engine::Quat::Euler(entry.Get<engine::Vec3>("rotp"));
}

void ShadowCasterController::Start() { blob = GetNode().Find("blob"); }

void ShadowCasterController::Update(float)
{
    GetNode().SetRotation(rotp);
    const engine::Node* car = GetNode().Parent();
    if (!blob || !car) return;
    // The car's own tilt is the slope under it (the race pitches it to the
    // ground); the disc is round, so the car's heading changes nothing.
    const engine::Quat ground = car->Rotation();
    if (blobPlaced && ground.x == blobRotation.x && ground.y == blobRotation.y && ground.z == blobRotation.z &&
        ground.w == blobRotation.w)
        return;
    blob->SetRotation(ground);
    blobRotation = ground;
    blobPlaced = true;
}

} // namespace game
