#pragma once
// Bullet's hooks that ask the pair rules which bodies meet. Private to the
// physics module.

#include "engine/physics/PairRules.h"

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>

namespace engine::physics_detail {

// Narrow phase only for pairs that can touch now: a kinematic or sleeping
// body next to a static floor costs nothing.
class PairDispatcher : public btCollisionDispatcher {
public:
    PairDispatcher(btCollisionConfiguration* configuration, const PairRules& rules);
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;

private:
    const PairRules& rules;
};

// Broadphase pairs: never two static bodies (300 flush floor tiles would
// otherwise pair with their neighbours), never across layers that do not
// collide.
class PairFilter : public btOverlapFilterCallback {
public:
    explicit PairFilter(const PairRules& rules);
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;

private:
    const PairRules& rules;
};

} // namespace engine::physics_detail
