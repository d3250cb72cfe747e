#pragma once
// The Bullet side of a PhysicsWorld: Bullet's objects, the bodies built from
// the registered components, following nodes, stepping, the contact events.
// Private to the physics module.

#include "engine/core/Math.h"
#include "engine/physics/BodyShape.h"
#include "engine/physics/ContactTracker.h"
#include "engine/physics/PairRules.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class btBroadphaseInterface;
class btCollisionConfiguration;
class btCollisionDispatcher;
class btConstraintSolver;
class btDiscreteDynamicsWorld;
class btOverlapFilterCallback;

namespace engine {
class Collider;
class Node;
class RigidBody;
class Scene;
} // namespace engine

namespace engine::physics_detail {

struct Body;

class BulletWorld {
public:
    BulletWorld();
    ~BulletWorld();
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    // Components join and leave; bodies are (re)built by Flush.
    void Add(RigidBody& rigidBody);
    void Remove(RigidBody& rigidBody);
    void Add(Collider& collider);
    void Remove(Collider& collider);
    // The collider's size, form or trigger flag changed.
    void Rebuild(Collider& collider);
    // The collider is disabled. A static body made of it alone leaves
    // Bullet's world but is kept (its contacts end as when it is removed);
    // when the collider is enabled again, the next Flush puts that body back,
    // placed where its node is then, instead of building a new one. Any
    // other body goes as Remove has it.
    void Park(Collider& collider);
    // The kept body of a disabled collider goes for good (the collider is
    // destroyed or changed shape).
    void Discard(Collider& collider);
    // Builds the bodies the components now describe. Bodies whose parts did
    // not change are kept as they are (contacts, velocity, sleep).
    void Flush();

    // One frame's work, in this order.
    // Reads the scene's change log (the nodes of static bodies are watched)
    // and clears it.
    // span: the seconds of simulation the coming steps add up to.
    void FollowNodes(Scene& scene, float span);
    void StepOnce(float dt);
    // Wall time spent inside Bullet's own step while timing was on.
    double BulletSeconds() const { return bulletSeconds; }
    void TimeBullet(bool on) { timingBullet = on; }
    void WriteNodes();
    void Deliver();

    // Settings of the body's RigidBody, applied to Bullet.
    void ApplySettings(Body& body);

    // Static bodies join Bullet's world only near a moving body (see
    // PhysicsWorld::SetStaticReach).
    void SetStaticReach(float metres);
    float StaticReach() const { return reach; }
    std::size_t SimulatedCount() const;

    Vec3 Gravity() const { return gravity; }
    void SetGravity(Vec3 value);
    bool LayersCollide(int a, int b) const { return rules.LayersCollide(a, b); }
    void SetLayersCollide(int a, int b, bool collide);

    std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance, int layer) const;

    std::size_t BodyCount() const { return bodies.size(); }
    // Registered components, for the owner to let go of them.
    const std::vector<RigidBody*>& RigidBodies() const { return rigidBodies; }
    const std::vector<Collider*>& Colliders() const { return colliders; }
    // Disabled colliders whose bodies are kept.
    std::vector<Collider*> ParkedColliders() const;

private:
    Body& Create(Node& node, RigidBody* rigidBody, Collider* trigger, std::vector<Collider*> parts);
    void Retire(Body& body);
    void AddToWorld(Body& body);
    void RemoveFromWorld(Body& body);
    void Place(Body& body, Vec3 position, Quat rotation, bool teleport);
    void Tell(Body& self, Body& other, int otherChild, const ContactEvent& e, float sign);

    // What FollowNodes looks at each step, rebuilt when bodies come and go.
    void Regroup();
    void Follow(Body& body);
    struct StaticWatch {
        Body* body = nullptr;
        const Node* parent = nullptr;
        std::uint32_t parentSlot = 0;
        int layer = 0;
        NodeChain::Link self;
    };
    struct ParentWatch {
        const Node* parent = nullptr;
        NodeChain chain;
        bool moved = false;
    };
    std::vector<Body*> movers;
    std::vector<StaticWatch> statics;
    std::vector<ParentWatch> parents;
    // (node, index in statics), sorted by node: a logged node's watches.
    std::vector<std::pair<const Node*, std::uint32_t>> staticsByNode;
    bool watchDirty = true;
    double bulletSeconds = 0;
    bool timingBullet = false;
    void CheckStatic(StaticWatch& s);

    // The static reach. A static body (or a trigger without a RigidBody)
    // only ever touches bodies with a RigidBody, so it need be in Bullet's
    // world only while one of them may reach it before the next look round:
    // each look notes where every moving body stands, and a static body is in
    // while its bounds lie within reach of one of those places (plus the
    // mover's radius). A mover looks again once it has gone half the reach
    // from where it last looked (counting what it may still travel in the
    // coming steps), so the left-out bodies always lie farther than half the
    // reach from it.
    struct Lookout {
        btVector3 centre;
        float radius;
    };
    std::vector<Lookout> lookouts;
    float reach;
    bool lookAgain = true;
    void LookRound();
    bool NearAMover(const Body& body) const;
    // In or out of Bullet's world as NearAMover has it (static bodies only).
    void Settle(Body& body);
    // Whether every static body that the segment meets is in Bullet's world.
    bool Covers(const btVector3& from, const btVector3& to) const;
    static void UpdateBounds(Body& body);

    PairRules rules;
    std::unique_ptr<btCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btOverlapFilterCallback> filter;
    std::unique_ptr<btConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics;
    ContactTracker contacts;
    // Declared before the bodies, which hold its shapes, so it outlives them.
    ShapeCache shapes;
    Vec3 gravity{0, -9.81f, 0};

    std::vector<RigidBody*> rigidBodies;
    std::vector<Collider*> colliders;
    // Live bodies in creation order; retired ones wait for the end of the
    // next delivery, since queued events still point at them.
    std::vector<std::unique_ptr<Body>> bodies;
    std::vector<std::unique_ptr<Body>> retired;
    // Bodies of disabled colliders, out of Bullet's world (see Park).
    std::vector<std::unique_ptr<Body>> parked;
    // Puts a kept body for this group back, if there is one that fits.
    bool Unpark(Node& node, const std::vector<Collider*>& parts);
    std::uint32_t nextId = 1;
    bool dirty = false;
};

} // namespace engine::physics_detail
