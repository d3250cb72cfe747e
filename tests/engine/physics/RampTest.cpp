// A ramp floor climbs 2.5 over its cell and every floor after it stands
// 2.5 higher. The car, driven along its own forward vector, pitches up the
// slope and leaves its top edge still climbing: it flies over the first
// higher floors and lands further on.
#include "PhysicsFixture.h"

#include <algorithm>
#include <cmath>

using namespace engine;
using namespace physics_test;

namespace {

struct Driver : Component {
    float speed = 20;
    void Update(float dt) override
    {
        Node& n = GetNode();
        n.SetPosition(n.Position() + n.Forward() * (speed * dt));
    }
};

class RampTest : public PhysicsTest {
protected:
    // Climbs along -Z from height 0 at z = cz + 5 to 2.5 at z = cz - 5.
    Node& Ramp(const std::string& name, float cz)
    {
        Node& n = GetScene().CreateNode(name);
        n.SetLayer(Layers::Floor);
        n.SetPosition({0, 0, cz});
        n.AddComponent<ConvexCollider>(std::vector<Vec3>{{-5, -1, 5},
                                                         {5, -1, 5},
                                                         {-5, 0, 5},
                                                         {5, 0, 5},
                                                         {-5, -1, -5},
                                                         {5, -1, -5},
                                                         {-5, 2.5f, -5},
                                                         {5, 2.5f, -5}});
        return n;
    }
};

} // namespace

TEST_F(RampTest, RampLaunchesTheDrivenCarUpward)
{
    Tile("road_1_R", 0, 0);
    Ramp("road_1_up_R", -10);
    for (int i = 2; i < 12; ++i) Tile("high_" + std::to_string(i), 0, -10.0f * i, 2.5f);

    RigidBody& car = Car({0, 0.05f, 3});
    car.SetConstraints(RigidBodyConstraints::FreezeRotationY);
    car.SetFreezeRotation(false);
    car.SetCollisionDetection(CollisionDetectionMode::ContinuousDynamic);
    Node& node = car.GetNode();
    auto& log = node.AddComponent<ContactLog>();
    Frames(20);
    node.AddComponent<Driver>();

    float maxPitchUp = 0, maxClearance = 0;
    std::size_t flightStart = 0;
    for (int frame = 0; frame < 400 && node.Position().z > -45; ++frame) {
        Frames(1);
        maxPitchUp = std::max(maxPitchUp, node.Forward().y);
        if (node.Position().z < -15 && log.touching == 0) {
            if (!flightStart) flightStart = log.entries.size();
            maxClearance = std::max(maxClearance, node.Position().y - 2.5f);
        }
    }
    EXPECT_GT(maxPitchUp, 0.2f) << "pitched up the slope";
    ASSERT_GT(flightStart, 0u) << "never left the ground";
    EXPECT_GT(maxClearance, 0.5f) << "flew clear of the higher floors";
    EXPECT_EQ(log.Count(true, "road_1_up_R"), 1);
    // Landed on a higher floor and drove on at its height.
    ASSERT_GT(log.entries.size(), flightStart);
    EXPECT_TRUE(log.entries[flightStart].enter);
    EXPECT_EQ(log.entries[flightStart].other.rfind("high_", 0), 0u) << log.entries[flightStart].other;
    EXPECT_GE(log.touching, 1);
    EXPECT_NEAR(node.Position().y, 2.5f, 0.05f);
}

// The hull's faces are the collision surface: a body rests on a convex slab
// exactly where it rests on a box of the same size.
TEST_F(RampTest, ConvexSurfaceLiesOnItsPoints)
{
    Tile("box", 0, 0);
    Node& slab = GetScene().CreateNode("slab");
    slab.SetPosition({20, 0, 0});
    slab.AddComponent<ConvexCollider>(std::vector<Vec3>{
        {-5, -1, -5}, {5, -1, -5}, {-5, 0, -5}, {5, 0, -5}, {-5, -1, 5}, {5, -1, 5}, {-5, 0, 5}, {5, 0, 5}});
    RigidBody& onBox = Car({0, 0.3f, 0});
    RigidBody& onSlab = Car({20, 0.3f, 0});
    Frames(120);
    EXPECT_NEAR(onBox.GetNode().Position().y, 0, 0.01f);
    EXPECT_NEAR(onSlab.GetNode().Position().y, onBox.GetNode().Position().y, 0.005f);
}
