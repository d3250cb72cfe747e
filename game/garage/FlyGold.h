#pragma once
// One coin of the burst that flies from the free-coins button to the gold
// counter after a coin reward: it scatters to a point near its start,
// pauses, then flies to the counter and hides. Coins are kept and reused
// (MainUI::flyGoldList).

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {
class ComponentEntry;
class RectTransform;
} // namespace engine

namespace game {

class FlyGold : public engine::Component {
public:
    // Phase 1: moving to the scatter point; phase 2: pause, then moving on.
    bool isOpen1 = false;
    bool isOpen = false;
    engine::Vec3 tarPos1;
    engine::Vec3 tarPos;
    engine::RectTransform* rect = nullptr;
    float stopTimer = 0.2f;
    float stopTimerCount = 0;

    // Scatter point pos1, end point pos (raised by 1 on y); shows the coin.
    void SetTarget(engine::Vec3 pos1, engine::Vec3 pos);
    // Stops and hides the coin.
    void Clear();

    // Template property: "stopTimer".
    static void ReadSettings(FlyGold& coin, engine::ComponentEntry& entry);

protected:
    void Awake() override;
    void Update(float dt) override;
};

} // namespace game
