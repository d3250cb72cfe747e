#pragma once
// A World with a physics world and builders for the race's shapes: floor
// tiles of 10 x 1 x 10 with their top at the cell's height, a car-sized box.

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CollisionHandler.h"
#include "engine/physics/ConvexCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Layers.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace physics_test {

// Counts what its node's body is told, by the other node's name.
struct ContactLog : engine::Component, engine::CollisionHandler {
    struct Entry {
        bool enter;
        bool trigger;
        std::string other;
        engine::Vec3 normal;
    };
    std::vector<Entry> entries;
    int touching = 0;
    int minTouchingAfterFirst = 1 << 30;

    void OnCollisionEnter(const engine::Collision& c) override { Note(true, false, c); }
    void OnCollisionExit(const engine::Collision& c) override { Note(false, false, c); }
    void OnTriggerEnter(const engine::Collision& c) override { Note(true, true, c); }
    void OnTriggerExit(const engine::Collision& c) override { Note(false, true, c); }

    int Count(bool enter, const std::string& other) const
    {
        int n = 0;
        for (const Entry& e : entries)
            if (e.enter == enter && e.other == other) ++n;
        return n;
    }

private:
    void Note(bool enter, bool trigger, const engine::Collision& c)
    {
        entries.push_back({enter, trigger, c.other ? c.other->Name() : std::string("<gone>"), c.normal});
        if (trigger) return;
        touching += enter ? 1 : -1;
        if (!enter) minTouchingAfterFirst = std::min(minTouchingAfterFirst, touching);
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() : world(MakeDef()), physics(engine::PhysicsWorld::Install(world)) {}

    static engine::WorldDef MakeDef()
    {
        engine::WorldDef def;
        def.resourceRoot = DG_TEST_DATA_DIR;
        return def;
    }

    engine::Scene& GetScene() { return world.GetScene(); }

    // A floor cell whose top face is at `top`, centred on (x, z), on the floor layer.
    engine::Node& Tile(const std::string& name, float x, float z, float top = 0)
    {
        engine::Node& n = GetScene().CreateNode(name, Roads());
        n.SetLayer(engine::Layers::Floor);
        n.SetPosition({x, top, z});
        n.AddComponent<engine::BoxCollider>(engine::Vec3{10, 1, 10}, engine::Vec3{0, -0.5f, 0});
        return n;
    }

    // `count` flush tiles running along -Z from z = 0.
    std::vector<engine::Node*> TilesAlongMinusZ(int count, float top = 0)
    {
        std::vector<engine::Node*> out;
        for (int i = 0; i < count; ++i) out.push_back(&Tile("road_" + std::to_string(i), 0, -10.0f * i, top));
        return out;
    }

    // A car-sized box whose node origin is at the bottom of the box.
    engine::RigidBody& Car(engine::Vec3 position, engine::Vec3 size = {1.6f, 0.8f, 3.2f}, float mass = 5)
    {
        engine::Node& n = GetScene().CreateNode("car");
        n.SetPosition(position);
        n.SetEulerAngles({0, 180, 0});
        n.AddComponent<engine::BoxCollider>(size, engine::Vec3{0, size.y / 2, 0});
        auto& rb = n.AddComponent<engine::RigidBody>();
        rb.SetMass(mass);
        return rb;
    }

    void Frames(int count, float dt = 1.0f / 60)
    {
        for (int i = 0; i < count; ++i) world.Step(dt);
    }

    engine::World world;
    engine::PhysicsWorld& physics;

private:
    engine::Node* Roads()
    {
        if (!roads) roads = &GetScene().CreateNode("roads");
        return roads;
    }
    engine::Node* roads = nullptr;
};

} // namespace physics_test
