#pragma once
// The race camera: trails the car at the distance the scene placed it from
// the car's start, easing towards its spot behind the car every frame. It
// never turns; the scene gives it its view angle.

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/NodeHandle.h"

namespace engine {
class Node;
}

namespace game {

class CameraController : public engine::Component {
public:
    // Car position minus camera position, taken at the first SetPlayer and
    // kept for the life of the process.
    engine::Vec3 offset;
    // The car being followed.
    engine::NodeHandle player;
    static inline CameraController* ins = nullptr;
    // Following.
    bool isShow = false;
    // offset has been taken.
    bool init = false;

    // Starts following tf, jumping straight to its spot behind it.
    void SetPlayer(engine::Node& tf);
    void Close() { isShow = false; }

protected:
    void Awake() override { ins = this; }
    void OnDestroy() override
    {
        if (ins == this) ins = nullptr;
    }
    void Update(float dt) override;
};

} // namespace game
