#include "engine/physics/BulletWorld.h"

#include "engine/physics/BodyShape.h"
#include "engine/physics/BulletFilters.h"
#include "engine/physics/BulletAllocator.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/CollisionHandler.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace engine::physics_detail {
namespace {

// Drag in 1/s to Bullet's damping, which keeps (1 - d)^t of the velocity.
float Damping(float perSecond) { return std::clamp(1.0f - std::exp(-std::max(0.0f, perSecond)), 0.0f, 1.0f); }

// How near a moving body a static body joins Bullet's world (see
// PhysicsWorld::SetStaticReach): a few floor cells, so that a car looks
// round about every 8 m, and a long track keeps a handful of its floors in.
constexpr float kDefaultStaticReach = 16.0f;

btVector3 Factor(RigidBodyConstraints c, RigidBodyConstraints x, RigidBodyConstraints y, RigidBodyConstraints z)
{
    return {HasAll(c, x) ? 0.0f : 1.0f, HasAll(c, y) ? 0.0f : 1.0f, HasAll(c, z) ? 0.0f : 1.0f};
}

} // namespace

BulletWorld::BulletWorld() : reach(kDefaultStaticReach)
{
    InstallAllocator();
    configuration = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<PairDispatcher>(configuration.get(), rules);
    // Box against box through the general convex test: its normal comes
    // from the shapes rounded by their margin, its points from clipping the
    // faces (boxes carry their polyhedral features). Bullet's dedicated
    // box-box test takes the axis of least penetration, so a box pushed over
    // the seam of two flush tiles now and then meets the next tile's side
    // face; the car rocks and loses and regains its floor contact.
    dispatcher->registerCollisionCreateFunc(
        BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE,
        configuration->getCollisionAlgorithmCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE));
    broadphase = std::make_unique<btDbvtBroadphase>();
    filter = std::make_unique<PairFilter>(rules);
    broadphase->getOverlappingPairCache()->setOverlapFilterCallback(filter.get());
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), configuration.get());
    dynamics->setGravity(ToBt(gravity));
    // Static bounds are refreshed when a static body moves, not every step.
    dynamics->setForceUpdateAllAabbs(false);
    rigidBodies.reserve(16);
    colliders.reserve(512);
    bodies.reserve(512);
    retired.reserve(64);
    lookouts.reserve(16);
}

BulletWorld::~BulletWorld()
{
    for (auto& b : bodies) RemoveFromWorld(*b);
    parked.clear();
    for (RigidBody* rb : rigidBodies) rb->body = nullptr;
    for (Collider* c : colliders) c->body = nullptr;
    bodies.clear();
    retired.clear();
    dynamics.reset();
    solver.reset();
    broadphase.reset();
    dispatcher.reset();
    configuration.reset();
}

// --- components -------------------------------------------------------------

void BulletWorld::Add(RigidBody& rigidBody)
{
    if (std::find(rigidBodies.begin(), rigidBodies.end(), &rigidBody) == rigidBodies.end()) rigidBodies.push_back(&rigidBody);
    dirty = true;
}

void BulletWorld::Remove(RigidBody& rigidBody)
{
    if (rigidBody.body) Retire(*rigidBody.body);
    std::erase(rigidBodies, &rigidBody);
    dirty = true;
}

void BulletWorld::Add(Collider& collider)
{
    if (std::find(colliders.begin(), colliders.end(), &collider) == colliders.end()) colliders.push_back(&collider);
    dirty = true;
}

void BulletWorld::Remove(Collider& collider)
{
    // The body goes at once, so nothing keeps pointing at the collider; its
    // other colliders form a new body at the next flush.
    if (collider.body) Retire(*collider.body);
    std::erase(colliders, &collider);
    dirty = true;
}

void BulletWorld::Park(Collider& collider)
{
    Body* b = collider.body;
    const bool keep = b && b->alive && !b->rigidBody && !b->trigger && b->colliders.size() == 1 &&
                      b->colliders.front() == &collider &&
                      b->shapeScale == WorldScale(collider.GetNode());
    if (!keep) {
        Remove(collider);
        return;
    }
    RemoveFromWorld(*b);
    contacts.Forget(*b);
    collider.body = nullptr;
    std::erase(colliders, &collider);
    auto it = std::find_if(bodies.begin(), bodies.end(), [&](const auto& p) { return p.get() == b; });
    parked.push_back(std::move(*it));
    bodies.erase(it);
    watchDirty = true;
    dirty = true;
}

void BulletWorld::Discard(Collider& collider)
{
    auto it = std::find_if(parked.begin(), parked.end(), [&](const auto& p) { return p->colliders.front() == &collider; });
    if (it == parked.end()) return;
    (*it)->alive = false;
    // Events of this frame may still name it.
    retired.push_back(std::move(*it));
    parked.erase(it);
}

std::vector<Collider*> BulletWorld::ParkedColliders() const
{
    std::vector<Collider*> out;
    for (const auto& b : parked) out.push_back(b->colliders.front());
    return out;
}

bool BulletWorld::Unpark(Node& node, const std::vector<Collider*>& parts)
{
    if (parts.size() != 1) return false;
    auto it = std::find_if(parked.begin(), parked.end(), [&](const auto& p) {
        return p->node == &node && p->colliders == parts && p->shapeScale == WorldScale(parts.front()->GetNode());
    });
    if (it == parked.end()) return false;
    Body& b = **it;
    bodies.push_back(std::move(*it));
    parked.erase(it);
    parts.front()->body = &b;
    // Placed where its node is now (a pooled floor comes back elsewhere)
    // before it goes in, so that one far from every moving body stays out.
    b.layer = node.Layer();
    Follow(b);
    AddToWorld(b);
    watchDirty = true;
    return true;
}

void BulletWorld::Rebuild(Collider& collider)
{
    if (collider.body) Retire(*collider.body);
    dirty = true;
}

void BulletWorld::Flush()
{
    if (!dirty) return;
    dirty = false;

    std::unordered_map<const Node*, RigidBody*> rigidAt;
    for (RigidBody* rb : rigidBodies) rigidAt.emplace(&rb->GetNode(), rb);
    std::unordered_set<const Node*> solidAt;
    for (Collider* c : colliders)
        if (!c->IsTrigger()) solidAt.insert(&c->GetNode());

    struct Group {
        Node* node;
        RigidBody* rigidBody;
        Collider* trigger;
        std::vector<Collider*> parts;
    };
    std::vector<Group> groups;
    std::map<std::pair<const Node*, const Collider*>, std::size_t> groupIndex;
    auto groupFor = [&](Node* node, RigidBody* rb, Collider* trigger) -> Group& {
        const auto [it, added] = groupIndex.emplace(std::make_pair(node, trigger), groups.size());
        if (added) groups.push_back({node, rb, trigger, {}});
        return groups[it->second];
    };
    for (RigidBody* rb : rigidBodies)
        if (rigidAt.at(&rb->GetNode()) == rb) groupFor(&rb->GetNode(), rb, nullptr);
    for (Collider* c : colliders) {
        RigidBody* rb = nullptr;
        Node* top = nullptr;
        for (Node* n = &c->GetNode(); n; n = n->Parent()) {
            if (auto it = rigidAt.find(n); it != rigidAt.end()) {
                rb = it->second;
                break;
            }
            if (solidAt.count(n)) top = n;
        }
        if (c->IsTrigger()) groupFor(rb ? &rb->GetNode() : &c->GetNode(), rb, c).parts.push_back(c);
        else groupFor(rb ? &rb->GetNode() : top, rb, nullptr).parts.push_back(c);
    }

    // Keep what did not change; retire the rest and build the new groups.
    std::map<std::pair<const Node*, const Collider*>, Body*> existing;
    for (auto& b : bodies) existing.emplace(std::make_pair(b->node, b->trigger), b.get());
    std::vector<bool> keep(groups.size(), false);
    std::unordered_set<const Body*> kept;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        auto it = existing.find({groups[i].node, groups[i].trigger});
        if (it == existing.end()) continue;
        Body& b = *it->second;
        if (b.rigidBody == groups[i].rigidBody && b.colliders == groups[i].parts) {
            keep[i] = true;
            kept.insert(&b);
        }
    }
    std::vector<Body*> stale;
    for (auto& b : bodies)
        if (!kept.count(b.get())) stale.push_back(b.get());
    for (Body* b : stale) Retire(*b);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (keep[i]) continue;
        const bool plainStatic = !groups[i].rigidBody && !groups[i].trigger;
        if (plainStatic && Unpark(*groups[i].node, groups[i].parts)) continue;
        Create(*groups[i].node, groups[i].rigidBody, groups[i].trigger, std::move(groups[i].parts));
    }
    // Building took blocks from the recycling lists for good; refill them
    // now, so that the pairs of the coming steps find spare ones.
    TopUpFreeLists();
}

Body& BulletWorld::Create(Node& node, RigidBody* rigidBody, Collider* trigger, std::vector<Collider*> parts)
{
    auto owned = std::make_unique<Body>();
    Body& b = *owned;
    b.id = nextId++;
    b.node = &node;
    b.rigidBody = rigidBody;
    b.trigger = trigger;
    b.colliders = std::move(parts);
    BuildShape(b, rigidBody && !trigger, &shapes);

    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, b.shape);
    b.object = std::make_unique<btRigidBody>(info);
    b.object->setUserPointer(&b);
    if (trigger) b.object->setCollisionFlags(b.object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);

    b.layer = node.Layer();
    b.syncedPosition = node.Position();
    b.syncedRotation = node.Rotation();
    b.chain.Record(&node);
    const btTransform t = ToBt(b.syncedPosition, b.syncedRotation) * b.offset;
    b.object->setWorldTransform(t);
    b.object->setInterpolationWorldTransform(t);
    if (rigidBody) {
        btVector3 lo, hi;
        b.shape->getAabb(btTransform::getIdentity(), lo, hi);
        b.radius = btVector3(std::max(std::fabs(lo.x()), std::fabs(hi.x())), std::max(std::fabs(lo.y()), std::fabs(hi.y())),
                             std::max(std::fabs(lo.z()), std::fabs(hi.z())))
                       .length();
    } else {
        UpdateBounds(b);
    }

    if (trigger) {
        // Triggers follow their node like kinematic bodies and push nothing.
        b.object->setCollisionFlags((b.object->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                    btCollisionObject::CF_KINEMATIC_OBJECT);
        b.object->forceActivationState(DISABLE_DEACTIVATION);
        b.kind = BodyKind::Kinematic;
    } else if (rigidBody) {
        // Built as neither, so ApplySettings sets the kind up from scratch.
        b.kind = BodyKind::Static;
        ApplySettings(b);
        b.object->setLinearVelocity(ToBt(rigidBody->velocity));
        b.object->setAngularVelocity(ToBt(rigidBody->angularVelocity));
    } else {
        b.kind = BodyKind::Static;
    }

    bodies.push_back(std::move(owned));
    watchDirty = true;
    AddToWorld(b);
    if (rigidBody && !trigger) rigidBody->body = &b;
    for (Collider* c : b.colliders) c->body = &b;
    if (trigger) trigger->body = &b;
    return b;
}

void BulletWorld::Retire(Body& body)
{
    if (!body.alive) return;
    if (body.rigidBody && !body.trigger && body.rigidBody->body == &body) {
        // A rebuilt body carries on from here.
        RigidBody& rb = *body.rigidBody;
        rb.velocity = FromBt(body.object->getLinearVelocity());
        rb.angularVelocity = FromBt(body.object->getAngularVelocity());
        rb.sleeping = !body.object->isActive();
        rb.body = nullptr;
    }
    for (Collider* c : body.colliders)
        if (c->body == &body) c->body = nullptr;
    if (body.trigger && body.trigger->body == &body) body.trigger->body = nullptr;
    RemoveFromWorld(body);
    contacts.Forget(body);
    body.alive = false;
    watchDirty = true;
    auto it = std::find_if(bodies.begin(), bodies.end(), [&](const auto& p) { return p.get() == &body; });
    if (it != bodies.end()) {
        retired.push_back(std::move(*it));
        bodies.erase(it);
    }
}

void BulletWorld::AddToWorld(Body& body)
{
    if (body.inWorld) return;
    if (!body.rigidBody && !NearAMover(body)) return;
    // Pairs are decided by the overlap filter, not by Bullet's group bits.
    dynamics->addRigidBody(body.object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    if (body.kind != BodyKind::Static && body.rigidBody && !body.trigger) {
        // Bullet gives every added body the world's gravity.
        const RigidBody& rb = *body.rigidBody;
        body.object->setGravity(rb.useGravity && !rb.isKinematic ? ToBt(gravity) : btVector3(0, 0, 0));
    }
    body.inWorld = true;
}

void BulletWorld::RemoveFromWorld(Body& body)
{
    if (!body.inWorld) return;
    dynamics->removeRigidBody(body.object.get());
    body.inWorld = false;
}

// --- settings ---------------------------------------------------------------

void BulletWorld::ApplySettings(Body& body)
{
    if (!body.rigidBody || body.trigger) return;
    const RigidBody& rb = *body.rigidBody;
    btRigidBody& o = *body.object;
    const BodyKind want = rb.isKinematic ? BodyKind::Kinematic : BodyKind::Dynamic;
    const bool switching = body.kind != want;
    // A body being built (still marked static) takes the component's word.
    const bool asleep = body.kind == BodyKind::Static ? rb.sleeping : !o.isActive();

    if (want == BodyKind::Kinematic) {
        o.setMassProps(0, btVector3(0, 0, 0));
        // Kinematic, not static: Bullet then keeps it among the moving
        // bodies, so it can turn dynamic again in place.
        o.setCollisionFlags((o.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT);
        if (switching) {
            o.setLinearVelocity(btVector3(0, 0, 0));
            o.setAngularVelocity(btVector3(0, 0, 0));
            o.forceActivationState(asleep ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
        }
    } else {
        btVector3 inertia(0, 0, 0);
        const float mass = std::max(rb.mass, 1e-6f);
        body.shape->calculateLocalInertia(mass, inertia);
        o.setCollisionFlags(o.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        o.setMassProps(mass, inertia);
        if (switching) {
            o.forceActivationState(asleep ? ISLAND_SLEEPING : ACTIVE_TAG);
            o.setDeactivationTime(0);
        }
    }
    o.updateInertiaTensor();
    body.kind = want;

    o.setDamping(Damping(rb.drag), Damping(rb.angularDrag));
    const bool falls = rb.useGravity && want == BodyKind::Dynamic;
    o.setFlags(falls ? o.getFlags() & ~BT_DISABLE_WORLD_GRAVITY : o.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    o.setGravity(falls ? ToBt(gravity) : btVector3(0, 0, 0));

    const RigidBodyConstraints c = rb.constraints;
    o.setLinearFactor(Factor(c, RigidBodyConstraints::FreezePositionX, RigidBodyConstraints::FreezePositionY,
                             RigidBodyConstraints::FreezePositionZ));
    o.setAngularFactor(Factor(c, RigidBodyConstraints::FreezeRotationX, RigidBodyConstraints::FreezeRotationY,
                              RigidBodyConstraints::FreezeRotationZ));
    o.setLinearVelocity(o.getLinearVelocity() * o.getLinearFactor());
    o.setAngularVelocity(o.getAngularVelocity() * o.getAngularFactor());

    const bool continuous = rb.collisionDetection != CollisionDetectionMode::Discrete && want == BodyKind::Dynamic;
    o.setCcdMotionThreshold(continuous ? body.ccdRadius : 0.0f);
    o.setCcdSweptSphereRadius(continuous ? body.ccdRadius * 0.9f : 0.0f);
}

void BulletWorld::SetGravity(Vec3 value)
{
    gravity = value;
    dynamics->setGravity(ToBt(value));
    for (auto& b : bodies)
        if (b->rigidBody && !b->trigger) ApplySettings(*b);
}

void BulletWorld::SetLayersCollide(int a, int b, bool collide)
{
    if (rules.LayersCollide(a, b) == collide) return;
    rules.SetLayersCollide(a, b, collide);
    // Pairs are made when bodies enter the broadphase: enter again.
    for (auto& body : bodies) {
        RemoveFromWorld(*body);
        AddToWorld(*body);
    }
}

// --- queries ----------------------------------------------------------------

std::optional<RaycastHit> BulletWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, int layer) const
{
    // The closest hit among the solid bodies of one layer.
    struct Closest : btCollisionWorld::ClosestRayResultCallback {
        Closest(const btVector3& from, const btVector3& to, int l) : ClosestRayResultCallback(from, to), layer(l) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override
        {
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            const auto* b = static_cast<const Body*>(o->getUserPointer());
            return b && b->alive && !b->trigger && b->layer == layer;
        }
        int layer;
    };
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + direction * maxDistance);
    Closest hit(from, to, layer);
    // The subsimplex cast Bullet uses by default for convex shapes stops up
    // to a few centimetres short of or past a sloped face.
    hit.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    dynamics->rayTest(from, to, hit);
    if (!Covers(from, to)) {
        // The ray leaves the ground round the moving bodies: the static
        // bodies waiting out there are tested one by one.
        const btVector3 lo(std::min(from.x(), to.x()), std::min(from.y(), to.y()), std::min(from.z(), to.z()));
        const btVector3 hi(std::max(from.x(), to.x()), std::max(from.y(), to.y()), std::max(from.z(), to.z()));
        const btTransform rayFrom(btQuaternion::getIdentity(), from), rayTo(btQuaternion::getIdentity(), to);
        for (const auto& b : bodies) {
            if (b->inWorld || b->rigidBody || b->trigger || b->layer != layer) continue;
            if (!TestAabbAgainstAabb2(lo, hi, b->boundsMin, b->boundsMax)) continue;
            btCollisionWorld::rayTestSingle(rayFrom, rayTo, b->object.get(), b->shape, b->object->getWorldTransform(), hit);
        }
    }
    if (!hit.hasHit()) return std::nullopt;
    RaycastHit out;
    out.point = FromBt(hit.m_hitPointWorld);
    out.normal = FromBt(hit.m_hitNormalWorld.normalized());
    out.distance = hit.m_closestHitFraction * maxDistance;
    if (const auto* b = static_cast<const Body*>(hit.m_collisionObject->getUserPointer())) out.node = b->node;
    return out;
}

// --- the frame --------------------------------------------------------------

void BulletWorld::Place(Body& body, Vec3 position, Quat rotation, bool teleport)
{
    btRigidBody& o = *body.object;
    const btTransform t = ToBt(position, rotation) * body.offset;
    o.setWorldTransform(t);
    // Kinematic bodies moved without teleport keep their old interpolation
    // transform, from which Bullet derives the velocity they push with.
    if (teleport) o.setInterpolationWorldTransform(t);
    if (body.kind != BodyKind::Static) {
        if (o.getActivationState() == ISLAND_SLEEPING || o.getActivationState() == WANTS_DEACTIVATION)
            o.forceActivationState(body.kind == BodyKind::Dynamic ? ACTIVE_TAG : DISABLE_DEACTIVATION);
        o.setDeactivationTime(0);
    }
    if (body.rigidBody) {
        // Awake now, so the step about to run refreshes its bounds in the
        // broadphase first thing (bodies are placed just before the steps);
        // doing it here too would cost a tree update a frame for a car that
        // code moves every frame.
        return;
    }
    UpdateBounds(body);
    Settle(body);
    if (body.inWorld) dynamics->updateSingleAabb(&o);
}

// --- the static reach -------------------------------------------------------

void BulletWorld::UpdateBounds(Body& body)
{
    body.shape->getAabb(body.object->getWorldTransform(), body.boundsMin, body.boundsMax);
}

void BulletWorld::SetStaticReach(float metres)
{
    if (!(metres > 0))
        throw std::invalid_argument("PhysicsWorld::SetStaticReach(): the reach must be a positive number of metres (or infinity), not " +
                                    std::to_string(metres));
    reach = metres;
    lookAgain = true;
    for (auto& b : bodies)
        if (!b->rigidBody) Settle(*b);
}

std::size_t BulletWorld::SimulatedCount() const
{
    return static_cast<std::size_t>(std::count_if(bodies.begin(), bodies.end(), [](const auto& b) { return b->inWorld; }));
}

bool BulletWorld::NearAMover(const Body& body) const
{
    if (!std::isfinite(reach)) return true;
    for (const Lookout& l : lookouts) {
        // From the lookout to the nearest point of the bounds.
        const btVector3 below = body.boundsMin - l.centre;
        const btVector3 above = l.centre - body.boundsMax;
        const btVector3 gap(std::max({below.x(), above.x(), 0.0f}), std::max({below.y(), above.y(), 0.0f}),
                            std::max({below.z(), above.z(), 0.0f}));
        const float within = l.radius + reach;
        if (gap.length2() <= within * within) return true;
    }
    return false;
}

void BulletWorld::Settle(Body& body)
{
    if (NearAMover(body)) AddToWorld(body);
    else RemoveFromWorld(body);
}

void BulletWorld::LookRound()
{
    lookAgain = false;
    lookouts.clear();
    for (const Body* m : movers) lookouts.push_back({m->object->getWorldTransform().getOrigin(), m->radius});
    for (StaticWatch& s : statics) Settle(*s.body);
}

bool BulletWorld::Covers(const btVector3& from, const btVector3& to) const
{
    if (!std::isfinite(reach)) return true;
    // Bodies came or went, or movers moved, since the last look round.
    if (lookAgain || watchDirty || dirty) return false;
    for (const Lookout& l : lookouts) {
        // The ball round a lookout holds every static body in the world
        // that reaches into it, so a segment inside it meets no other.
        const float within = l.radius + reach;
        if ((from - l.centre).length2() <= within * within && (to - l.centre).length2() <= within * within) return true;
    }
    return false;
}

void BulletWorld::Regroup()
{
    watchDirty = false;
    lookAgain = true;
    movers.clear();
    statics.clear();
    parents.clear();
    staticsByNode.clear();
    std::unordered_map<const Node*, std::uint32_t> parentSlot;
    for (auto& owned : bodies) {
        Body& b = *owned;
        if (b.rigidBody) {
            movers.push_back(&b);
            continue;
        }
        Node& n = *b.node;
        // Moved since it was last followed: catch up before watching anew.
        if (n.Layer() != b.layer || !b.chain.Unchanged(&n)) Follow(b);
        const auto [it, added] = parentSlot.emplace(n.Parent(), static_cast<std::uint32_t>(parents.size()));
        if (added) {
            ParentWatch p;
            p.parent = n.Parent();
            p.chain.Record(p.parent);
            parents.push_back(p);
        }
        StaticWatch s;
        s.body = &b;
        s.parent = n.Parent();
        s.parentSlot = it->second;
        s.self = {&n, n.LocalPosition(), n.LocalRotation(), n.LocalScale()};
        s.layer = b.layer;
        staticsByNode.emplace_back(&n, static_cast<std::uint32_t>(statics.size()));
        statics.push_back(s);
        n.SetWatched(true);
    }
    std::sort(staticsByNode.begin(), staticsByNode.end());
}

void BulletWorld::CheckStatic(StaticWatch& s)
{
    const Node& n = *s.self.node;
    if (!parents[s.parentSlot].moved && n.Parent() == s.parent && n.Layer() == s.layer && NodeChain::Same(s.self, n)) return;
    if (n.Parent() != s.parent) watchDirty = true;
    Follow(*s.body);
    s.self = {&n, n.LocalPosition(), n.LocalRotation(), n.LocalScale()};
    s.layer = s.body->layer;
}

void BulletWorld::Follow(Body& b)
{
    Node& n = *b.node;
    if (n.Layer() != b.layer) {
        RemoveFromWorld(b);
        b.layer = n.Layer();
        AddToWorld(b);
    }
    const Vec3 p = n.Position();
    const Quat q = n.Rotation();
    b.chain.Record(&n);
    if (p == b.syncedPosition && q.x == b.syncedRotation.x && q.y == b.syncedRotation.y && q.z == b.syncedRotation.z &&
        q.w == b.syncedRotation.w)
        return;
    Place(b, p, q, true);
    b.syncedPosition = p;
    b.syncedRotation = q;
}

void BulletWorld::FollowNodes(Scene& scene, float span)
{
    bool everyStatic = watchDirty;
    if (watchDirty) Regroup();

    // A parent's chain is checked once per parent (a track's floors share
    // one); when one moved, every static body is checked. Otherwise only the
    // static nodes that logged a change: most of a track never moves.
    for (ParentWatch& p : parents) {
        p.moved = p.parent && !p.chain.Unchanged(p.parent);
        if (p.moved) {
            p.chain.Record(p.parent);
            everyStatic = true;
        }
    }
    if (everyStatic) {
        for (StaticWatch& s : statics) CheckStatic(s);
    } else {
        for (const Node* n : scene.ChangeLog()) {
            auto it = std::lower_bound(staticsByNode.begin(), staticsByNode.end(), n,
                                       [](const auto& entry, const Node* key) { return entry.first < key; });
            for (; it != staticsByNode.end() && it->first == n; ++it) CheckStatic(statics[it->second]);
        }
    }
    scene.ClearChangeLog();

    for (Body* body : movers) {
        Body& b = *body;
        RigidBody* rb = b.trigger ? nullptr : b.rigidBody;
        if (rb && (rb->hasTargetPosition || rb->hasTargetRotation)) {
            if (b.node->Layer() != b.layer) {
                RemoveFromWorld(b);
                b.layer = b.node->Layer();
                AddToWorld(b);
            }
            const btTransform now = b.object->getWorldTransform() * b.offsetInverse;
            const Vec3 p = rb->hasTargetPosition ? rb->targetPosition : FromBt(now.getOrigin());
            const Quat q = rb->hasTargetRotation ? rb->targetRotation : FromBt(now.getRotation());
            rb->hasTargetPosition = rb->hasTargetRotation = false;
            Place(b, p, q, b.kind == BodyKind::Dynamic);
            // The node follows in WriteNodes, so it is not "moved by code".
            b.pendingWrite = true;
            continue;
        }
        if (b.node->Layer() == b.layer && b.chain.Unchanged(b.node)) continue;
        Follow(b);
    }

    if (!std::isfinite(reach)) return;
    bool again = lookAgain || lookouts.size() != movers.size();
    for (std::size_t i = 0; i < movers.size() && !again; ++i) {
        const btRigidBody& o = *movers[i]->object;
        const float travel = o.getLinearVelocity().length() * span;
        again = (o.getWorldTransform().getOrigin() - lookouts[i].centre).length() + travel > 0.5f * reach;
    }
    if (again) LookRound();
}

void BulletWorld::StepOnce(float dt)
{
    // Variable step of exactly dt: the caller does the fixed stepping, so
    // forces are cleared after each step and contacts are read after each.
    if (timingBullet) {
        const auto start = std::chrono::steady_clock::now();
        dynamics->stepSimulation(dt, 0, dt);
        bulletSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } else {
        dynamics->stepSimulation(dt, 0, dt);
    }
    contacts.Update(*dispatcher, rules);
}

void BulletWorld::WriteNodes()
{
    if (watchDirty) Regroup();
    for (Body* body : movers) {
        Body& b = *body;
        const bool dynamic = b.kind == BodyKind::Dynamic && !b.trigger;
        if (!dynamic && !b.pendingWrite) continue;
        b.pendingWrite = false;
        const btTransform t = b.object->getWorldTransform() * b.offsetInverse;
        Node& n = *b.node;
        n.SetPosition(FromBt(t.getOrigin()));
        n.SetRotation(FromBt(t.getRotation()));
        // Read back: a node under a parent may round differently, and only a
        // real change by code should count as one.
        b.syncedPosition = n.Position();
        b.syncedRotation = n.Rotation();
        b.chain.Record(&n);
    }
}

void BulletWorld::Deliver()
{
    auto& events = contacts.Events();
    struct Done {
        std::vector<ContactEvent>& events;
        std::vector<std::unique_ptr<Body>>& retired;
        ~Done()
        {
            // Also when a handler throws: nothing is told twice.
            events.clear();
            retired.clear();
        }
    } done{events, retired};
    // Handlers may end contacts (disabling a node) and so add events; the
    // index loop delivers those too.
    for (std::size_t i = 0; i < events.size(); ++i) {
        const ContactEvent e = events[i];
        if (e.toA) Tell(*e.a, *e.b, e.childB, e, 1.0f);
        if (e.toB) Tell(*e.b, *e.a, e.childA, e, -1.0f);
    }
}

void BulletWorld::Tell(Body& self, Body& other, int otherChild, const ContactEvent& e, float sign)
{
    if (!self.alive) return;
    Collision c;
    if (other.alive && (e.toA && e.toB)) {
        c.other = other.node;
        c.otherBody = other.rigidBody;
        c.otherCollider = other.ColliderAt(otherChild);
    }
    c.point = e.point;
    c.normal = e.normal * sign;
    Node& n = *self.node;
    for (std::size_t k = 0; k < n.ComponentCount() && self.alive; ++k) {
        Component& component = n.ComponentAt(k);
        if (!component.IsActiveAndEnabled()) continue;
        auto* h = dynamic_cast<CollisionHandler*>(&component);
        if (!h) continue;
        if (e.trigger) e.enter ? h->OnTriggerEnter(c) : h->OnTriggerExit(c);
        else e.enter ? h->OnCollisionEnter(c) : h->OnCollisionExit(c);
    }
}

} // namespace engine::physics_detail
