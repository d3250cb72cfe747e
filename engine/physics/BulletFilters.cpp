/*
 * Asks the pair rules at two moments: PairFilter when the broadphase is about to form a pair,
 * PairDispatcher when a pair is about to reach the narrow phase. A changed layer rule does not
 * revisit existing pairs by itself, so SetLayersCollide takes the bodies out and adds them again.
 */
#include "engine/physics/BulletFilters.h"

#include "engine/physics/PhysicsBody.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

namespace engine::physics_detail {
namespace {

// BulletWorld::Create sets the user pointer before the object enters the world; an object without
// one gives null, which both callers refuse.
const Body* BodyOf(const btCollisionObject* o) { return static_cast<const Body*>(o->getUserPointer()); }

} // namespace

PairDispatcher::PairDispatcher(btCollisionConfiguration* configuration, const PairRules& r)
    : btCollisionDispatcher(configuration), rules(r)
{
}

bool PairDispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b)
{
    if (!btCollisionDispatcher::needsCollision(a, b)) return false;
    const Body* ba = BodyOf(a);
    const Body* bb = BodyOf(b);
    return ba && bb && rules.CanTouch(*ba, *bb);
}

PairFilter::PairFilter(const PairRules& r) : rules(r) {}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const
{
    const Body* a = BodyOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
    const Body* b = BodyOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
    return a && b && rules.MayPair(*a, *b);
}

} // namespace engine::physics_detail
