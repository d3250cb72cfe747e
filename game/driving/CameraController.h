#pragma once
// The race camera: trails the car at the distance the scene placed it from
// the car's start, easing towards its spot behind the car every frame. It
// never turns; the scene gives it its view angle.
//
// A nitro burn kicks the view: for a moment the lens pulls back (a larger
// orthographic size) and the picture shudders, then both settle. The kick
// is laid over the follow, never into it: the spot the camera eases towards,
// and where it stands once the kick is over, are what they would have been
// without it.

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/NodeHandle.h"

namespace engine {
class Camera;
class Node;
} // namespace engine

namespace game {

class CameraController : public engine::Component {
public:
    // Length of a kick, seconds; how far the lens pulls back at its peak (a
    // share of the orthographic size); how far the picture shudders, in
    // world units.
    static constexpr float kKickSeconds = 0.55f;
    static constexpr float kKickZoom = 0.09f;
    static constexpr float kKickShake = 0.35f;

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

    // Starts a kick (a running one starts over from its peak's build-up).
    void Kick();
    bool Kicking() const { return kickTime >= 0; }
    // Where the follow has the camera, without the kick's shudder.
    engine::Vec3 FollowPosition() const;

protected:
    void Awake() override;
    void OnDestroy() override
    {
        if (ins == this) ins = nullptr;
    }
    void Update(float dt) override;

private:
    // Takes the kick off the view at once: size and position as the follow has them.
    void EndKick();

    engine::Camera* cam = nullptr;
    // Seconds into the kick; negative when none runs.
    float kickTime = -1;
    // The orthographic size the kick started from, given back when it ends.
    float kickBaseSize = 0;
    // The shudder laid over the follow position this frame.
    engine::Vec3 shake;
};

} // namespace game
