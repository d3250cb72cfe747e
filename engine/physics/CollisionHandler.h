#pragma once
// Implemented by a component that wants to hear when its body begins or
// stops touching another one. The physics world calls every active, enabled
// component of the body's node (the node holding the RigidBody, or the root
// of a static body) that implements it, after the physics step of the frame
// and on the main thread, in a stable order.
//
// A pair touches while Bullet's contact manifold for it holds at least one
// point, so a body resting on a floor, or sliding over flush floor tiles, is
// touching without gaps. Only pairs that can collide are reported: at least
// one body dynamic, layers that collide. Triggers report through the trigger
// pair of calls instead, for any pair that is not static on both sides.
//
// When a body leaves the world (disabled, destroyed, its node deactivated)
// the bodies it touched get an exit with a null `other`; the one that left
// hears nothing.

#include "engine/physics/Collision.h"

namespace engine {

class CollisionHandler {
public:
    virtual ~CollisionHandler() = default;
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnCollisionExit(const Collision& /*collision*/) {}
    virtual void OnTriggerEnter(const Collision& /*collision*/) {}
    virtual void OnTriggerExit(const Collision& /*collision*/) {}
};

} // namespace engine
