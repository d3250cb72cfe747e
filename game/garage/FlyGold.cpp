/*
 * Moves one coin in two eased stages: SetTarget arms the flight to the scatter point, Update swaps
 * isOpen1 for isOpen on arrival, waits, then flies on and hides the coin so that it can be sent
 * off again.
 */
#include "game/garage/FlyGold.h"

#include "engine/gui/RectTransform.h"
#include "engine/world/ComponentRegistry.h"
#include "engine/scene/Node.h"

namespace game {

void FlyGold::ReadSettings(FlyGold& coin, engine::ComponentEntry& entry)
{
    coin.stopTimer = entry.Get<float>("stopTimer", coin.stopTimer);
}

void FlyGold::Awake() { rect = &engine::EnsureRectTransform(GetNode()); }

void FlyGold::SetTarget(engine::Vec3 pos1, engine::Vec3 pos)
{
    tarPos1 = pos1;
    // A reused coin still holds the count of its last flight, which would skip the pause.
    stopTimerCount = 0;
    tarPos = {pos.x, pos.y + 1, pos.z};
    GetNode().SetActive(true);
    isOpen1 = true;
    isOpen = false;
}

void FlyGold::Clear()
{
    isOpen1 = false;
    isOpen = false;
    GetNode().SetActive(false);
}

void FlyGold::Update(float dt)
{
    engine::Node& node = GetNode();
    // A fixed share of the way per frame, as the effect was tuned.
    if (isOpen1) {
        node.SetPosition(engine::Lerp(node.Position(), tarPos1, 0.04f));
        if (engine::Distance(node.Position(), tarPos1) < 0.1f) {
            isOpen1 = false;
            isOpen = true;
        }
    }
    // Not an else: the pause starts counting in the same frame in which the scatter point is
    // reached.
    if (isOpen) {
        stopTimerCount += dt;
        if (stopTimerCount > stopTimer) {
            node.SetPosition(engine::Lerp(node.Position(), tarPos, 0.04f));
            if (engine::Distance(node.Position(), tarPos) < 1.3f) {
                isOpen = false;
                node.SetActive(false);
            }
        }
    }
}

} // namespace game
