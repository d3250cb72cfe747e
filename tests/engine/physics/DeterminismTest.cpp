// Two runs of the same scene give the same poses to the last bit: bodies,
// pairs and events are ordered by creation, never by address.
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CollisionHandler.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// The events pointer must be set before the first step, because the callbacks use it unchecked.
// All recorders share one list, so the order of events between boxes is compared too.
struct Recorder : Component, CollisionHandler {
    std::vector<std::string>* events = nullptr;
    void OnCollisionEnter(const Collision& c) override { events->push_back(GetNode().Name() + "+" + c.other->Name()); }
    void OnCollisionExit(const Collision& c) override
    {
        // The other node is null when its body has left the world.
        events->push_back(GetNode().Name() + "-" + (c.other ? c.other->Name() : "?"));
    }
};

struct Recording {
    std::vector<Vec3> positions;
    std::vector<Quat> rotations;
    std::vector<std::string> events;
};

Recording Simulate()
{
    // Declared before the world so that it is destroyed after it: the recorders inside the world
    // point into this object.
    Recording run;
    WorldDef def;
    def.resourceRoot = DG_TEST_DATA_DIR;
    World world(std::move(def));
    PhysicsWorld::Install(world);
    for (int i = 0; i < 12; ++i) {
        Node& t = world.GetScene().CreateNode("tile" + std::to_string(i));
        // Heights repeat as 0, -0.25, -0.5, so the floor has steps between its tiles. Tile 4 sits
        // at y = -0.25, z = -40.
        t.SetPosition({0, -0.25f * static_cast<float>(i % 3), -10.0f * static_cast<float>(i)});
        t.AddComponent<BoxCollider>(Vec3{10, 1, 10}, Vec3{0, -0.5f, 0});
    }
    std::vector<Node*> boxes;
    for (int i = 0; i < 6; ++i) {
        Node& b = world.GetScene().CreateNode("box" + std::to_string(i));
        // Each box starts at a different height, tilt and speed, which varies the contacts. Box 4
        // starts at (0, 6, -12), turned by 40 and 100 degrees about x and y.
        b.SetPosition({static_cast<float>(i % 3) - 1, 2.0f + static_cast<float>(i), -3.0f * static_cast<float>(i)});
        b.SetEulerAngles({10.0f * static_cast<float>(i), 25.0f * static_cast<float>(i), 5});
        b.AddComponent<BoxCollider>(Vec3{1, 0.5f, 2});
        auto& rb = b.AddComponent<RigidBody>();
        rb.SetVelocity({0.5f * static_cast<float>(i), 0, -8});
        rb.SetCollisionDetection(CollisionDetectionMode::ContinuousDynamic);
        b.AddComponent<Recorder>().events = &run.events;
        boxes.push_back(&b);
    }
    for (int frame = 0; frame < 600; ++frame) {
        world.Step(1.0f / 60);
        // One of them driven by code, as the car is.
        boxes[0]->SetPosition(boxes[0]->Position() + Vec3{0, 0, -0.2f});
        // Samples are taken after the shift and in box order, six a frame, 3600 in all. Sample 20
        // is box 2 in frame 3.
        for (Node* b : boxes) {
            run.positions.push_back(b->Position());
            run.rotations.push_back(b->Rotation());
        }
    }
    return run;
}

// Compares without a tolerance, since the smallest drift counts as a difference. A NaN also fails,
// being unequal to itself.
bool Same(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool Same(Quat a, Quat b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

} // namespace

TEST(PhysicsDeterminism, TwoRunsMatchExactly)
{
    const Recording first = Simulate();
    const Recording second = Simulate();
    ASSERT_EQ(first.positions.size(), second.positions.size());
    for (std::size_t i = 0; i < first.positions.size(); ++i) {
        ASSERT_TRUE(Same(first.positions[i], second.positions[i])) << "sample " << i;
        ASSERT_TRUE(Same(first.rotations[i], second.rotations[i])) << "sample " << i;
    }
    // Two empty lists would be equal, so the comparison below means something only if contacts
    // took place.
    EXPECT_FALSE(first.events.empty());
    EXPECT_EQ(first.events, second.events);
}
