// Floors far from every moving body wait outside Bullet's world. Nothing of
// it may show: a car driving a long track, set down far along it or cast
// rays at it meets the same floors, in the same order and at the same
// places, as with every floor in, while only the floors near it are in.
#include "PhysicsFixture.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace engine;
using namespace physics_test;

namespace {

constexpr float kEveryBodyIn = std::numeric_limits<float>::infinity();

struct Driver : Component {
    float speed = 25;
    void Update(float dt) override
    {
        Node& n = GetNode();
        n.SetPosition(n.Position() + n.Forward() * (speed * dt));
    }
};

// What a car met and where it went, frame by frame.
struct Drive {
    std::vector<ContactLog::Entry> contacts;
    std::vector<Vec3> path;
    std::size_t mostSimulated = 0;
    std::size_t bodies = 0;
};

class StaticReachTest : public PhysicsTest {
protected:
    RigidBody& RaceCar(Vec3 at)
    {
        RigidBody& car = Car(at);
        car.SetDrag(0);
        car.SetAngularDrag(0);
        car.SetCollisionDetection(CollisionDetectionMode::ContinuousDynamic);
        car.SetFreezeRotation(true);
        return car;
    }
};

// A track of `tiles` flush floors with a step down and a gap in it, driven
// at speed from the start with the given reach, in a World of its own.
Drive DriveTrack(float reach, int tiles)
{
    WorldDef def;
    def.resourceRoot = DG_TEST_DATA_DIR;
    World world(std::move(def));
    PhysicsWorld& physics = PhysicsWorld::Install(world);
    physics.SetStaticReach(reach);
    Node& roads = world.GetScene().CreateNode("roads");
    for (int i = 0; i < tiles; ++i) {
        // A gap at tile 20 (the car falls a little and lands on 21), tiles
        // after 30 a step lower.
        if (i == 20) continue;
        Node& t = world.GetScene().CreateNode("road_" + std::to_string(i), &roads);
        t.SetLayer(Layers::Floor);
        t.SetPosition({0, i > 30 ? -0.3f : 0.0f, -10.0f * static_cast<float>(i)});
        t.AddComponent<BoxCollider>(Vec3{10, 1, 10}, Vec3{0, -0.5f, 0});
    }
    Node& car = world.GetScene().CreateNode("car");
    car.SetPosition({0, 0.02f, 3});
    car.SetEulerAngles({0, 180, 0});
    car.AddComponent<BoxCollider>(Vec3{1.6f, 0.8f, 3.2f}, Vec3{0, 0.4f, 0});
    auto& rb = car.AddComponent<RigidBody>();
    rb.SetMass(5);
    rb.SetCollisionDetection(CollisionDetectionMode::ContinuousDynamic);
    rb.SetFreezeRotation(true);
    auto& log = car.AddComponent<ContactLog>();
    car.AddComponent<Driver>();

    Drive out;
    for (int frame = 0; frame < 60 * 30 && car.Position().z > -10.0f * static_cast<float>(tiles - 2) && car.Position().y > -4; ++frame) {
        world.Step(1.0f / 60);
        out.path.push_back(car.Position());
        out.mostSimulated = std::max(out.mostSimulated, physics.SimulatedBodyCount());
    }
    out.contacts = log.entries;
    out.bodies = physics.BodyCount();
    return out;
}

} // namespace

TEST(StaticReach, ALongDriveMeetsTheSameFloorsAtTheSamePlacesWithOnlyTheNearOnesIn)
{
    const Drive all = DriveTrack(kEveryBodyIn, 120);
    const Drive near = DriveTrack(16, 120);
    ASSERT_GT(all.path.size(), 400u) << "the car drove the track";
    EXPECT_EQ(all.mostSimulated, all.bodies);
    EXPECT_LE(near.mostSimulated, 8u) << "of " << near.bodies << " bodies";

    ASSERT_EQ(near.contacts.size(), all.contacts.size());
    for (std::size_t i = 0; i < all.contacts.size(); ++i) {
        EXPECT_EQ(near.contacts[i].other, all.contacts[i].other) << "contact " << i;
        EXPECT_EQ(near.contacts[i].enter, all.contacts[i].enter) << "contact " << i;
    }
    ASSERT_EQ(near.path.size(), all.path.size());
    float worst = 0;
    for (std::size_t i = 0; i < all.path.size(); ++i) worst = std::max(worst, (near.path[i] - all.path[i]).Length());
    EXPECT_LT(worst, 1e-4f) << "the car's path with the far floors out against all in";
}

TEST_F(StaticReachTest, ACarSetDownFarAlongTheTrackLandsOnTheFloorThere)
{
    const std::vector<Node*> tiles = TilesAlongMinusZ(80);
    RigidBody& car = RaceCar({-0.0f, 0.02f, 3});
    auto& log = car.GetNode().AddComponent<ContactLog>();
    Frames(30);
    ASSERT_EQ(log.touching, 1);
    ASSERT_LT(physics.SimulatedBodyCount(), 10u);

    // As a revive sets the car back: by code, 600 m on, at rest.
    car.GetNode().SetPosition({0, 0.02f, -600});
    Frames(60);
    EXPECT_EQ(log.Count(true, "road_60"), 1);
    EXPECT_NEAR(car.GetNode().Position().y, 0, 0.05f) << "stands on the floor, not through it";
    EXPECT_EQ(log.touching, 1);
}

TEST_F(StaticReachTest, RaysMeetFloorsFarFromEveryMovingBody)
{
    TilesAlongMinusZ(80);
    // A floor lifted far from the car: its new place is what a ray meets.
    Node& lifted = *GetScene().Find("roads/road_70");
    lifted.SetPosition({0, 2, -700});
    struct Case {
        const char* what;
        Vec3 from;
        float length;
        const char* floor;
        float y;
    };
    const Case cases[] = {
        {"beside the car", {0, 5, 0}, 10, "road_0", 0},
        {"far along the track", {0, 5, -500}, 10, "road_50", 0},
        {"a floor moved out there", {0, 5, -700}, 10, "road_70", 2},
        {"from near the car to far below", {0, 5, -10}, 200, "road_1", 0},
    };
    for (bool withCar : {false, true}) {
        if (withCar) {
            RaceCar({0, 0.02f, 3});
            Frames(2);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (withCar ? ", a car at the start" : ", no moving body"));
            const auto hit = physics.Raycast(c.from, {0, -1, 0}, c.length, Layers::Floor);
            ASSERT_TRUE(hit);
            EXPECT_EQ(hit->node->Name(), c.floor);
            EXPECT_NEAR(hit->point.y, c.y, 1e-3f);
        }
        EXPECT_FALSE(physics.Raycast({20, 5, -500}, {0, -1, 0}, 10, Layers::Floor)) << "beside the track";
    }
}

TEST_F(StaticReachTest, TheReachIsAPositiveDistanceAndInfinityPutsEveryBodyIn)
{
    TilesAlongMinusZ(40);
    RaceCar({0, 0.02f, 3});
    Frames(2);
    EXPECT_LT(physics.SimulatedBodyCount(), physics.BodyCount());
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_THROW(physics.SetStaticReach(bad), std::invalid_argument) << bad;
    EXPECT_EQ(physics.StaticReach(), 16.0f) << "a refused value changes nothing";
    physics.SetStaticReach(kEveryBodyIn);
    EXPECT_EQ(physics.SimulatedBodyCount(), physics.BodyCount());
    physics.SetStaticReach(30);
    Frames(1);
    EXPECT_LT(physics.SimulatedBodyCount(), physics.BodyCount());
}
