#include "engine/physics/ContactTracker.h"

#include "engine/physics/BulletMath.h"
#include "engine/physics/PairRules.h"
#include "engine/physics/PhysicsBody.h"

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include <algorithm>

namespace engine::physics_detail {

ContactTracker::ContactTracker()
{
    // A race touches a handful of pairs at a time; these only grow when a
    // scene holds far more.
    previous.reserve(256);
    current.reserve(256);
    events.reserve(256);
}

void ContactTracker::Update(btDispatcher& dispatcher, const PairRules& rules)
{
    current.clear();
    const int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        // Bullet keeps a point until it separates past the breaking
        // threshold (about 2 cm for a car), so any point means touching:
        // a body sliding over flush tiles keeps its contact across seams.
        if (points == 0) continue;
        auto* body0 = static_cast<Body*>(m->getBody0()->getUserPointer());
        auto* body1 = static_cast<Body*>(m->getBody1()->getUserPointer());
        if (!body0 || !body1 || body0 == body1 || !rules.CanTouch(*body0, *body1)) continue;

        int deepest = 0;
        for (int p = 1; p < points; ++p)
            if (m->getContactPoint(p).getDistance() < m->getContactPoint(deepest).getDistance()) deepest = p;
        const btManifoldPoint& cp = m->getContactPoint(deepest);

        // Bullet's normal points from body1 towards body0.
        Pair pair;
        const bool swap = body1->id < body0->id;
        pair.a = swap ? body1 : body0;
        pair.b = swap ? body0 : body1;
        pair.childA = swap ? cp.m_index1 : cp.m_index0;
        pair.childB = swap ? cp.m_index0 : cp.m_index1;
        pair.key = (static_cast<std::uint64_t>(pair.a->id) << 32) | pair.b->id;
        pair.distance = cp.getDistance();
        pair.point = FromBt((cp.getPositionWorldOnA() + cp.getPositionWorldOnB()) * 0.5f);
        const Vec3 n = FromBt(cp.m_normalWorldOnB);
        pair.normal = swap ? -n : n;
        current.push_back(pair);
    }

    // Compound bodies have one manifold per child pair: keep the deepest.
    std::sort(current.begin(), current.end(), [](const Pair& x, const Pair& y) {
        return x.key != y.key ? x.key < y.key : x.distance < y.distance;
    });
    current.erase(std::unique(current.begin(), current.end(), [](const Pair& x, const Pair& y) { return x.key == y.key; }),
                  current.end());

    std::size_t i = 0, j = 0;
    while (i < previous.size() || j < current.size()) {
        if (j == current.size() || (i < previous.size() && previous[i].key < current[j].key)) {
            Emit(previous[i++], false);
        } else if (i == previous.size() || current[j].key < previous[i].key) {
            Emit(current[j++], true);
        } else {
            ++i;
            ++j;
        }
    }
    previous.swap(current);
}

void ContactTracker::Forget(const Body& body)
{
    for (const Pair& p : previous) {
        if (p.a != &body && p.b != &body) continue;
        Pair ended = p;
        Emit(ended, false);
        events.back().toA = p.a != &body;
        events.back().toB = p.b != &body;
    }
    std::erase_if(previous, [&](const Pair& p) { return p.a == &body || p.b == &body; });
}

void ContactTracker::Emit(const Pair& pair, bool enter)
{
    ContactEvent e;
    e.a = pair.a;
    e.b = pair.b;
    e.childA = pair.childA;
    e.childB = pair.childB;
    e.enter = enter;
    e.trigger = pair.a->IsTrigger() || pair.b->IsTrigger();
    if (enter) {
        e.point = pair.point;
        e.normal = pair.normal;
    }
    events.push_back(e);
}

} // namespace engine::physics_detail
