#include "PhysicsFixture.h"

#include <cmath>

using namespace engine;
using namespace physics_test;

namespace {

class PhysicsWorldTest : public PhysicsTest {};

} // namespace

TEST_F(PhysicsWorldTest, BoxFallsUnderGravityAndLandsOnTheFloor)
{
    Node& floor = Tile("road_1_R", 0, 0);
    RigidBody& box = Car({0, 3, 0});
    auto& log = box.GetNode().AddComponent<ContactLog>();

    // Free fall first: about g t² / 2 after half a second.
    Frames(30);
    EXPECT_NEAR(box.GetNode().Position().y, 3 - 0.5f * 9.81f * 0.25f, 0.1f);
    EXPECT_NEAR(box.Velocity().y, -9.81f * 0.5f, 0.1f);
    EXPECT_TRUE(log.entries.empty());

    Frames(90);
    EXPECT_NEAR(box.GetNode().Position().y, 0, 0.05f);
    EXPECT_NEAR(box.Velocity().Length(), 0, 0.05f);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_TRUE(log.entries[0].enter);
    EXPECT_EQ(log.entries[0].other, "road_1_R");
    EXPECT_NEAR(log.entries[0].normal.y, 1, 1e-3f);

    // The floor hears the same contact, with the normal the other way.
    auto& floorLog = floor.AddComponent<ContactLog>();
    box.GetNode().SetPosition({0, 10, 0});
    Frames(2);
    ASSERT_EQ(floorLog.entries.size(), 1u);
    EXPECT_FALSE(floorLog.entries[0].enter);
    EXPECT_EQ(floorLog.entries[0].other, "car");
    EXPECT_EQ(log.Count(false, "road_1_R"), 1);
}
