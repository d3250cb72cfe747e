// The car drives by code: its controller moves the node along the body's
// forward vector every frame while the body adds gravity and contacts. The
// race counts floors by contact begins, and a contact end with no floor left
// means flying, so every tile must begin once and the contacts must never
// all end while the car is still over the track.
#include "PhysicsFixture.h"

#include <cmath>
#include <string>

using namespace engine;
using namespace physics_test;

namespace {

// Moves its node as the car controller does, after the physics step.
struct Driver : Component {
    float speed = 20;
    void Update(float dt) override
    {
        Node& n = GetNode();
        n.SetPosition(n.Position() + n.Forward() * (speed * dt));
    }
};

enum class Rotation { YawOnly, AllFree };

struct Case {
    Rotation rotation;
    float speed;
    Vec3 size;
    float startZ;
};

class TileContactTest : public PhysicsTest {};

} // namespace

TEST_F(TileContactTest, EveryTileBeginsOnceAndContactNeverBreaksOnTheTrack)
{
    const Vec3 small{1.0f, 0.5f, 2.0f}, mid{1.6f, 0.8f, 3.2f}, large{2.0f, 1.0f, 4.0f};
    std::vector<Case> cases;
    for (Rotation r : {Rotation::AllFree, Rotation::YawOnly})
        for (float speed : {6.0f, 10.0f, 14.0f, 20.0f, 25.0f, 30.0f, 40.0f})
            for (Vec3 size : {small, mid, large}) cases.push_back({r, speed, size, speed > 20 ? 3.3f : 4.0f});

    const std::vector<Node*> tiles = TilesAlongMinusZ(20);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rotation == Rotation::AllFree ? "all rotation free" : "yaw only") + ", speed " +
                     std::to_string(c.speed) + ", length " + std::to_string(c.size.z));
        RigidBody& car = Car({0, 0.05f, c.startZ}, c.size);
        car.SetDrag(0);
        car.SetAngularDrag(0);
        car.SetCollisionDetection(CollisionDetectionMode::ContinuousDynamic);
        if (c.rotation == Rotation::AllFree) {
            // The game's set-up: yaw frozen, then the general switch off.
            car.SetConstraints(RigidBodyConstraints::FreezeRotationY);
            car.SetFreezeRotation(false);
            ASSERT_EQ(car.Constraints(), RigidBodyConstraints::None);
        } else {
            car.SetConstraints(RigidBodyConstraints::FreezeRotationX | RigidBodyConstraints::FreezeRotationZ);
        }
        Node& node = car.GetNode();
        auto& log = node.AddComponent<ContactLog>();
        Frames(30);
        ASSERT_EQ(log.touching, 1);

        auto& driver = node.AddComponent<Driver>();
        driver.speed = c.speed;
        int frames = 0;
        float maxSideways = 0;
        while (node.Position().z > -215 && node.Position().y > -4 && frames < 6000) {
            Frames(1);
            ++frames;
            if (node.Position().z > -195) maxSideways = std::max(maxSideways, std::fabs(node.Position().x));
        }
        for (const Node* t : tiles) {
            EXPECT_EQ(log.Count(true, t->Name()), 1) << t->Name();
            EXPECT_EQ(log.Count(false, t->Name()), 1) << t->Name();
        }
        // The heading holds well enough to stay on a 10-unit track.
        EXPECT_LT(maxSideways, 2.0f);
        // Zero contacts only once: after the last tile.
        EXPECT_EQ(log.touching, 0);
        int zeros = 0, touching = 0;
        for (const auto& e : log.entries) {
            touching += e.enter ? 1 : -1;
            if (touching == 0) ++zeros;
        }
        EXPECT_EQ(zeros, 1);
        EXPECT_EQ(log.entries.size(), 40u);

        GetScene().Destroy(node);
        GetScene().EndFrame();
    }
}

namespace {

// The drift through a corner as the car controller does it: the travel
// direction turns at 2 rad/s from -Z to -X while the body's yaw is set ahead
// of it at 400 degrees a second, pitch and roll held at 0.
struct Drifter : Component {
    float speed = 20;
    float driftAtZ = -30;
    Vec3 dir{0, 0, -1};
    bool drifting = false;
    bool turning = false;
    void Update(float dt) override
    {
        Node& n = GetNode();
        if (!drifting && dir.z < 0 && n.Position().z <= driftAtZ) drifting = turning = true;
        if (drifting) {
            const float r = -dt / 0.5f;
            const Vec3 old = dir;
            dir = {old.x * std::cos(r) - old.z * std::sin(r), 0, old.z * std::cos(r) + old.x * std::sin(r)};
            if (dir.z >= 0) {
                drifting = false;
                dir = {-1, 0, 0};
            }
        } else if (dir.x < 0) {
            dir = n.Forward();
        }
        if (turning) {
            const float yaw = n.EulerAngles().y;
            const float step = 400 * dt;
            const bool done = std::fabs(270 - yaw) <= step;
            n.SetEulerAngles({0, done ? 270 : yaw + step, 0});
            turning = !done;
        }
        n.SetPosition(n.Position() + dir * (speed * dt));
    }
};

} // namespace

TEST_F(TileContactTest, DriftThroughACornerTouchesEachTileOnce)
{
    std::vector<Node*> tiles;
    for (int i = 0; i < 5; ++i) tiles.push_back(&Tile("right_" + std::to_string(i), 0, -10.0f * i));
    for (int i = 1; i <= 8; ++i) tiles.push_back(&Tile("left_" + std::to_string(i), -10.0f * i, -40));

    RigidBody& car = Car({0, 0.05f, 3});
    car.SetConstraints(RigidBodyConstraints::FreezeRotationY);
    car.SetFreezeRotation(false);
    car.SetCollisionDetection(CollisionDetectionMode::ContinuousDynamic);
    Node& node = car.GetNode();
    auto& log = node.AddComponent<ContactLog>();
    Frames(30);
    node.AddComponent<Drifter>();
    for (int frame = 0; frame < 600 && node.Position().x > -95 && node.Position().y > -4; ++frame) Frames(1);

    EXPECT_LT(node.Position().x, -80) << "drove round the corner and down the left-running floors";
    for (const Node* t : tiles) {
        // The corner's arc may cut past the first left-running tile.
        if (t->Name() == "left_1" && log.Count(true, "left_1") == 0) continue;
        EXPECT_EQ(log.Count(true, t->Name()), 1) << t->Name();
    }
    int touching = 0, zeros = 0;
    for (const auto& e : log.entries) {
        touching += e.enter ? 1 : -1;
        if (touching == 0) ++zeros;
    }
    EXPECT_LE(zeros, 1) << "contact broke on the track";
}
