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
