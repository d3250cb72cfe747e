#include "PhysicsFixture.h"

#include <cmath>
#include <string>

using namespace engine;
using namespace physics_test;

namespace {

class RigidBodyTest : public PhysicsTest {
protected:
    // A 1 m cube hanging in the air, its node at its centre.
    RigidBody& Cube(Vec3 position, float mass = 1)
    {
        Node& n = GetScene().CreateNode("cube");
        n.SetPosition(position);
        n.AddComponent<BoxCollider>();
        auto& rb = n.AddComponent<RigidBody>();
        rb.SetMass(mass);
        return rb;
    }
};

} // namespace

TEST_F(RigidBodyTest, KinematicBodyFollowsItsNodeAndTouchesNoStaticBody)
{
    Tile("road_1_R", 0, 0);
    RigidBody& car = Car({0, 0.5f, 0});
    auto& log = car.GetNode().AddComponent<ContactLog>();
    Frames(60);
    ASSERT_EQ(log.touching, 1);

    car.SetIsKinematic(true);
    Frames(1);
    EXPECT_EQ(log.touching, 0) << "a kinematic body has no contact with a static floor";
    car.GetNode().SetPosition({0, 3, 0});
    Frames(30);
    EXPECT_FLOAT_EQ(car.GetNode().Position().y, 3) << "no gravity while kinematic";
    EXPECT_FLOAT_EQ(car.Position().y, 3);

    // It still pushes dynamic bodies when moved through them.
    RigidBody& cube = Cube({0, 6, 0});
    Frames(40);
    EXPECT_GT(cube.GetNode().Position().y, 3.8f) << "the cube rests on the kinematic car";
    car.MovePosition({0, 3.2f, 0});
    Frames(1);
    EXPECT_FLOAT_EQ(car.GetNode().Position().y, 3.2f) << "the node follows a MovePosition after the step";
    EXPECT_GT(cube.Velocity().y, 2.0f) << "moved into it, the kinematic body pushes with its speed";
    GetScene().Destroy(cube.GetNode());
    Frames(1);
    log.entries.clear();
    log.touching = 0;

    car.SetIsKinematic(false);
    Frames(120);
    EXPECT_NEAR(car.GetNode().Position().y, 0, 0.05f) << "dynamic again, it falls back onto the floor";
    EXPECT_EQ(log.touching, 1);
    EXPECT_EQ(log.Count(true, "road_1_R"), 1);
}

// The respawn of a fallen car: kinematic and at once dynamic again stops it.
TEST_F(RigidBodyTest, KinematicThenDynamicClearsTheVelocity)
{
    RigidBody& cube = Cube({0, 10, 0});
    Frames(30);
    ASSERT_LT(cube.Velocity().y, -4);
    cube.SetIsKinematic(true);
    cube.SetIsKinematic(false);
    EXPECT_EQ(cube.Velocity(), Vec3{});
    EXPECT_EQ(cube.AngularVelocity(), Vec3{});
    const float y = cube.GetNode().Position().y;
    Frames(1);
    EXPECT_NEAR(cube.GetNode().Position().y, y - 9.81f / 3600, 1e-4f) << "falls again from rest";
}

TEST_F(RigidBodyTest, ConstraintsHoldTheirAxes)
{
    struct Case {
        const char* name;
        RigidBodyConstraints constraints;
        Vec3 velocity, angular;
        Vec3 wantVelocity, wantAngular;
    };
    const Case cases[] = {
        {"none", RigidBodyConstraints::None, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
        {"position x", RigidBodyConstraints::FreezePositionX, {1, 2, 3}, {1, 2, 3}, {0, 2, 3}, {1, 2, 3}},
        {"position y and z", RigidBodyConstraints::FreezePositionY | RigidBodyConstraints::FreezePositionZ, {1, 2, 3}, {1, 2, 3},
         {1, 0, 0}, {1, 2, 3}},
        {"rotation y", RigidBodyConstraints::FreezeRotationY, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 0, 3}},
        {"rotation", RigidBodyConstraints::FreezeRotation, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {0, 0, 0}},
        {"all", RigidBodyConstraints::FreezeAll, {1, 2, 3}, {1, 2, 3}, {0, 0, 0}, {0, 0, 0}},
    };
    physics.SetGravity({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RigidBody& cube = Cube({0, 50, 0});
        cube.SetAngularDrag(0);
        const Vec3 start = cube.GetNode().Position();
        cube.SetConstraints(c.constraints);
        cube.SetVelocity(c.velocity);
        cube.SetAngularVelocity(c.angular);
        EXPECT_EQ(cube.Velocity(), c.wantVelocity);
        EXPECT_EQ(cube.AngularVelocity(), c.wantAngular);
        // Contacts and forces do not move it along a frozen axis either.
        cube.AddForce({5, 5, 5}, ForceMode::VelocityChange);
        Frames(30);
        const Vec3 moved = cube.GetNode().Position() - start;
        EXPECT_EQ(moved.x == 0, HasAll(c.constraints, RigidBodyConstraints::FreezePositionX));
        EXPECT_EQ(moved.y == 0, HasAll(c.constraints, RigidBodyConstraints::FreezePositionY));
        EXPECT_EQ(moved.z == 0, HasAll(c.constraints, RigidBodyConstraints::FreezePositionZ));
        GetScene().Destroy(cube.GetNode());
        GetScene().EndFrame();
    }
}

TEST_F(RigidBodyTest, FreezeRotationFalseClearsEveryRotationFreezeAndKeepsPositionOnes)
{
    RigidBody& rb = Cube({0, 5, 0});
    // The car's set-up: yaw frozen, then the general switch off.
    rb.SetConstraints(RigidBodyConstraints::FreezeRotationY | RigidBodyConstraints::FreezePositionX);
    EXPECT_FALSE(rb.FreezeRotation());
    rb.SetFreezeRotation(false);
    EXPECT_EQ(rb.Constraints(), RigidBodyConstraints::FreezePositionX);

    rb.SetFreezeRotation(true);
    EXPECT_TRUE(rb.FreezeRotation());
    EXPECT_EQ(rb.Constraints(), RigidBodyConstraints::FreezeRotation | RigidBodyConstraints::FreezePositionX);
    rb.SetFreezeRotation(false);
    EXPECT_EQ(rb.Constraints(), RigidBodyConstraints::FreezePositionX);
}

// A tilted box dropped on a floor: frozen, it lands on its edge and stays
// tilted; free, it tips over flat.
TEST_F(RigidBodyTest, RotationFreezeKeepsALandingBoxFromTipping)
{
    Tile("road_1_R", 0, 0);
    RigidBody& frozen = Cube({-3, 1.5f, 0});
    RigidBody& free = Cube({3, 1.5f, 0});
    frozen.GetNode().SetEulerAngles({0, 0, 30});
    free.GetNode().SetEulerAngles({0, 0, 30});
    frozen.SetFreezeRotation(true);
    Frames(240);
    EXPECT_NEAR(frozen.GetNode().EulerAngles().z, 30, 0.01f);
    const float z = free.GetNode().EulerAngles().z;
    EXPECT_NEAR(std::fmod(z + 45, 90.0f), 45, 1.0f) << "lies on a face: " << z;
}

TEST_F(RigidBodyTest, SleepingBodyWaitsUntilWokenOrMoved)
{
    RigidBody& cube = Cube({0, 10, 0});
    Frames(10);
    cube.Sleep();
    EXPECT_TRUE(cube.IsSleeping());
    EXPECT_EQ(cube.Velocity(), Vec3{});
    const float y = cube.GetNode().Position().y;
    Frames(30);
    EXPECT_EQ(cube.GetNode().Position().y, y) << "asleep in mid-air";

    cube.WakeUp();
    EXPECT_FALSE(cube.IsSleeping());
    Frames(10);
    EXPECT_LT(cube.GetNode().Position().y, y);

    // Moving the node by code wakes it too.
    cube.Sleep();
    cube.GetNode().SetPosition({0, 20, 0});
    Frames(1);
    EXPECT_FALSE(cube.IsSleeping());
    EXPECT_LT(cube.GetNode().Position().y, 20);

    // And a body at rest goes to sleep by itself.
    Tile("road_1_R", 0, 0);
    Frames(600);
    EXPECT_TRUE(cube.IsSleeping());
}

// A car that fell asleep at the end of one track and is set, while
// deactivated, on the start of the next must touch that start floor at
// once, while it is put there, not only when something wakes it later.
TEST_F(RigidBodyTest, ABodyEnabledAgainIsAwakeAndTouchesWhatItWasPutOn)
{
    Tile("end", 0, 0);
    Tile("start", 40, 0);
    RigidBody& car = Car({0, 0.02f, 0});
    auto& log = car.GetNode().AddComponent<ContactLog>();
    Frames(600);
    ASSERT_TRUE(car.IsSleeping()) << "at rest long enough to sleep";
    ASSERT_EQ(log.touching, 1);

    // The body that leaves hears nothing of the contacts it had.
    log.touching = 0;
    car.GetNode().SetActive(false);
    Frames(1);
    car.GetNode().SetPosition({40, 0.02f, 0});
    car.GetNode().SetActive(true);
    Frames(2);
    EXPECT_FALSE(car.IsSleeping());
    EXPECT_EQ(log.touching, 1) << "the start floor is under it";
    EXPECT_EQ(log.Count(true, "start"), 1);
}

TEST_F(RigidBodyTest, ForceModesChangeTheVelocityAsTheirUnitsSay)
{
    struct Case {
        ForceMode mode;
        float want; // m/s after one 1/60 s step, mass 2, vector (12, 0, 0)
    };
    const Case cases[] = {
        {ForceMode::Force, 12.0f / 2 / 60},
        {ForceMode::Acceleration, 12.0f / 60},
        {ForceMode::Impulse, 12.0f / 2},
        {ForceMode::VelocityChange, 12.0f},
    };
    physics.SetGravity({});
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        RigidBody& cube = Cube({0, 0, 0}, 2);
        cube.AddForce({12, 0, 0}, c.mode);
        Frames(1);
        EXPECT_NEAR(cube.Velocity().x, c.want, 1e-4f);
        // Forces last one step.
        Frames(1);
        EXPECT_NEAR(cube.Velocity().x, c.want, 1e-4f);
        GetScene().Destroy(cube.GetNode());
        GetScene().EndFrame();
    }
}

TEST_F(RigidBodyTest, DragSlowsAsExponentialDecay)
{
    physics.SetGravity({});
    RigidBody& cube = Cube({0, 0, 0});
    cube.SetDrag(1);
    cube.SetAngularDrag(2);
    cube.SetVelocity({10, 0, 0});
    cube.SetAngularVelocity({0, 4, 0});
    Frames(60);
    EXPECT_NEAR(cube.Velocity().x, 10 * std::exp(-1.0f), 0.01f);
    EXPECT_NEAR(cube.AngularVelocity().y, 4 * std::exp(-2.0f), 0.01f);
}

// The car's way of driving: code moves the node, the body keeps falling.
TEST_F(RigidBodyTest, NodeMovedByCodeCarriesTheBodyAndKeepsItsVelocity)
{
    RigidBody& cube = Cube({0, 50, 0});
    Frames(30);
    const Vec3 v = cube.Velocity();
    ASSERT_LT(v.y, -4);
    cube.GetNode().SetPosition({20, 60, 0});
    Frames(1);
    EXPECT_NEAR(cube.GetNode().Position().x, 20, 1e-4f);
    EXPECT_NEAR(cube.GetNode().Position().y, 60 + (v.y - 9.81f / 60) / 60, 1e-3f);
    EXPECT_NEAR(cube.Velocity().y, v.y - 9.81f / 60, 1e-3f);

    // MovePosition does the same at the next step; the node follows then.
    cube.MovePosition({-5, 70, 0});
    EXPECT_NEAR(cube.GetNode().Position().x, 20, 1e-4f);
    Frames(1);
    EXPECT_NEAR(cube.GetNode().Position().x, -5, 1e-4f);
    EXPECT_LT(cube.GetNode().Position().y, 70);
    EXPECT_LT(cube.Velocity().y, v.y);
}

TEST_F(RigidBodyTest, SettingsWaitForAWorldAndApplyWhenTheBodyJoins)
{
    Node& n = GetScene().CreateNode("late");
    n.SetActive(false);
    n.SetPosition({0, 10, 0});
    n.AddComponent<BoxCollider>();
    auto& rb = n.AddComponent<RigidBody>();
    rb.SetUseGravity(false);
    rb.SetVelocity({0, 0, 6});
    EXPECT_EQ(rb.Velocity(), (Vec3{0, 0, 6}));
    n.SetActive(true);
    Frames(60);
    EXPECT_NEAR(n.Position().z, 6, 1e-3f);
    EXPECT_NEAR(n.Position().y, 10, 1e-4f);
}
