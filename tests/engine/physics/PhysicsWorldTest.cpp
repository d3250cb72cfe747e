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

TEST_F(PhysicsWorldTest, TimeScaleZeroFreezesTheSimulation)
{
    RigidBody& box = Car({0, 10, 0});
    Frames(10);
    const float y = box.GetNode().Position().y;
    const Vec3 v = box.Velocity();
    const auto steps = physics.StepCount();

    world.Time().SetTimeScale(0);
    Frames(60);
    EXPECT_EQ(physics.StepCount(), steps);
    EXPECT_EQ(box.GetNode().Position().y, y);
    EXPECT_EQ(box.Velocity(), v);

    world.Time().SetTimeScale(1);
    Frames(1);
    EXPECT_EQ(physics.StepCount(), steps + 1);
    EXPECT_LT(box.GetNode().Position().y, y);
}

TEST_F(PhysicsWorldTest, FixedStepsFollowTheScaledFrameTime)
{
    struct Case {
        const char* name;
        float frameDt;
        float timeScale;
        int frames;
        int wantSteps;
    };
    const Case cases[] = {
        {"60 Hz frames step once each", 1.0f / 60, 1, 600, 600},
        {"30 Hz frames step twice", 1.0f / 30, 1, 300, 600},
        {"120 Hz frames step every other frame", 1.0f / 120, 1, 600, 300},
        {"half speed at 60 Hz", 1.0f / 60, 0.5f, 600, 300},
        {"a long stall runs four steps and drops the rest", 1.0f, 1, 3, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.Time().SetTimeScale(c.timeScale);
        const auto before = physics.StepCount();
        Frames(c.frames, c.frameDt);
        EXPECT_EQ(physics.StepCount() - before, c.wantSteps);
        Frames(4, 1.0f);  // drains what a case left behind, the same way for all
    }
}

TEST_F(PhysicsWorldTest, LayersThatDoNotCollideLetBodiesPass)
{
    Tile("floor", 0, 0);
    RigidBody& box = Car({0, 1, 0});
    box.GetNode().SetLayer(Layers::CarModel);
    physics.SetLayersCollide(Layers::CarModel, Layers::Floor, false);
    EXPECT_FALSE(physics.LayersCollide(Layers::Floor, Layers::CarModel));
    Frames(60);
    EXPECT_LT(box.GetNode().Position().y, -2) << "fell through the floor";

    // Changing a node's layer takes effect at the next step.
    box.GetNode().SetPosition({0, 1, 0});
    box.SetVelocity({});
    box.GetNode().SetLayer(Layers::Default);
    auto& log = box.GetNode().AddComponent<ContactLog>();
    Frames(90);
    EXPECT_NEAR(box.GetNode().Position().y, 0, 0.05f);
    EXPECT_EQ(log.Count(true, "floor"), 1);
}

TEST_F(PhysicsWorldTest, GravityCanChangeForEveryBody)
{
    RigidBody& a = Car({0, 100, 0});
    RigidBody& b = Car({10, 100, 0});
    b.SetUseGravity(false);
    physics.SetGravity({0, -20, 0});
    Frames(60);
    EXPECT_NEAR(a.Velocity().y, -20, 0.05f);
    EXPECT_EQ(b.Velocity().y, 0);
    b.SetUseGravity(true);
    Frames(30);
    EXPECT_NEAR(b.Velocity().y, -10, 0.05f);
}

// A floor piece: a box on its root and two more on children, one static
// body named after the root. A RigidBody added later takes them all over.
TEST_F(PhysicsWorldTest, CollidersOfABranchFormOneBody)
{
    Node& piece = GetScene().CreateNode("road_2_R");
    piece.AddComponent<BoxCollider>(Vec3{10, 1, 10}, Vec3{0, -0.5f, 0});
    Node* left = piece.CreateChild("left");
    left->SetLocalPosition({-10, 0, 0});
    left->AddComponent<BoxCollider>(Vec3{10, 1, 10}, Vec3{0, -0.5f, 0});
    Node* wall = piece.CreateChild("wall");
    wall->SetLocalPosition({10, 0, 0});
    wall->AddComponent<BoxCollider>(Vec3{10, 1, 10}, Vec3{0, -0.5f, 0});
    EXPECT_EQ(physics.BodyCount(), 1u);

    RigidBody& box = Car({-10, 1, 0});
    auto& log = box.GetNode().AddComponent<ContactLog>();
    Frames(60);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].other, "road_2_R");
    EXPECT_NEAR(box.GetNode().Position().y, 0, 0.05f) << "the child box holds it up";

    // Made dynamic, the piece falls as one; its centre of mass is the
    // middle box's centre, so it does not tip.
    auto& rb = piece.AddComponent<RigidBody>();
    EXPECT_EQ(physics.BodyCount(), 2u);
    Frames(30);
    EXPECT_NEAR(piece.Position().y, -0.5f * 9.81f * 0.25f, 0.05f);
    EXPECT_NEAR(wall->Position().y, piece.Position().y, 1e-4f);
    EXPECT_NEAR(piece.EulerAngles().z, 0, 0.01f);
    EXPECT_EQ(left->GetComponent<BoxCollider>()->AttachedRigidBody(), &rb);
}

TEST_F(PhysicsWorldTest, ABodyLeavingTheWorldEndsItsContactsWithoutNamingIt)
{
    Node& floor = Tile("floor", 0, 0);
    RigidBody& box = Car({0, 0.5f, 0});
    auto& log = box.GetNode().AddComponent<ContactLog>();
    Frames(30);
    ASSERT_EQ(log.touching, 1);

    floor.SetActive(false);
    Frames(1);
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_FALSE(log.entries[1].enter);
    EXPECT_EQ(log.entries[1].other, "<gone>");
    Frames(30);
    EXPECT_LT(box.GetNode().Position().y, -0.5f);

    // Back in the world, it is a body again: the box lands on it.
    box.GetNode().SetPosition({0, 0.5f, 0});
    box.SetVelocity({});
    floor.SetActive(true);
    Frames(30);
    EXPECT_EQ(log.Count(true, "floor"), 2);
    GetScene().Destroy(floor);
    Frames(2);
    EXPECT_EQ(log.Count(false, "<gone>"), 2);
    EXPECT_EQ(physics.BodyCount(), 1u);
}

TEST_F(PhysicsWorldTest, TriggersReportOverlapsAndPushNothing)
{
    physics.SetGravity({});
    Node& gate = GetScene().CreateNode("gate");
    gate.AddComponent<BoxCollider>(Vec3{4, 4, 1}).SetIsTrigger(true);
    auto& gateLog = gate.AddComponent<ContactLog>();
    RigidBody& box = Car({0, 0, 5});
    auto& log = box.GetNode().AddComponent<ContactLog>();
    box.SetVelocity({0, 0, -6});
    Frames(120);
    EXPECT_NEAR(box.Velocity().z, -6, 1e-4f) << "passed straight through";
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_TRUE(log.entries[0].trigger && log.entries[0].enter);
    EXPECT_TRUE(log.entries[1].trigger && !log.entries[1].enter);
    EXPECT_EQ(log.entries[0].other, "gate");
    EXPECT_EQ(gateLog.Count(true, "car"), 1);
    EXPECT_EQ(gateLog.Count(false, "car"), 1);
}

TEST_F(PhysicsWorldTest, OnlyActiveEnabledHandlersHearContacts)
{
    Tile("floor", 0, 0);
    RigidBody& box = Car({0, 0.5f, 0});
    auto& off = box.GetNode().AddComponent<ContactLog>();
    off.SetEnabled(false);
    auto& on = box.GetNode().AddComponent<ContactLog>();
    Frames(30);
    EXPECT_TRUE(off.entries.empty());
    EXPECT_EQ(on.entries.size(), 1u);
}

TEST_F(PhysicsWorldTest, StaticBodiesFollowTheirNodesAndParents)
{
    Node& floor = Tile("floor", 0, 0);
    RigidBody& box = Car({30, 3, 0});
    floor.SetPosition({30, 0, 0});
    Frames(120);
    EXPECT_NEAR(box.GetNode().Position().y, 0, 0.05f) << "landed on the moved floor";

    // Moved in the same frame as another body arrives.
    Tile("other", -50, 0);
    floor.SetPosition({60, 0, 0});
    RigidBody& second = Car({60, 3, 0});
    Frames(120);
    EXPECT_NEAR(second.GetNode().Position().y, 0, 0.05f);
    EXPECT_LT(box.GetNode().Position().y, -1) << "the floor left from under the first box";

    // The track's root moves: every floor under it goes along.
    floor.Parent()->SetPosition({0, 0, 100});
    Frames(60);
    EXPECT_LT(second.GetNode().Position().y, -1);
}

TEST(PhysicsWorldInstall, TakesInComponentsEnabledBefore)
{
    WorldDef def;
    def.resourceRoot = DG_TEST_DATA_DIR;
    World world(std::move(def));
    Node& floor = world.GetScene().CreateNode("floor");
    floor.AddComponent<BoxCollider>(Vec3{10, 1, 10}, Vec3{0, -0.5f, 0});
    Node& box = world.GetScene().CreateNode("box");
    box.SetPosition({0, 2, 0});
    box.AddComponent<BoxCollider>(Vec3{1, 1, 1}, Vec3{0, 0.5f, 0});
    box.AddComponent<RigidBody>();

    PhysicsWorld& physics = PhysicsWorld::Install(world);
    EXPECT_EQ(&PhysicsWorld::Install(world), &physics);
    EXPECT_EQ(physics.BodyCount(), 2u);
    for (int i = 0; i < 120; ++i) world.Step(1.0f / 60);
    EXPECT_NEAR(box.Position().y, 0, 0.05f);
}

// A ray down finds the top of the floor under a point on the asked layer,
// the slope of a sloped one, nothing where there is no floor of that layer,
// and passes through triggers. Warm, it takes nothing from Bullet's heap.
TEST_F(PhysicsWorldTest, RaycastsFindTheFirstFloorOfTheLayerBelow)
{
    Tile("flat", 0, 0, 1.0f);
    Node& ramp = GetScene().CreateNode("ramp");
    ramp.SetLayer(Layers::Floor);
    ramp.SetPosition({0, 0, -10});
    // Climbs 5 over 10 along -z: a slope of 0.5.
    ramp.AddComponent<ConvexCollider>(std::vector<Vec3>{
        {-5, -1, 5}, {5, -1, 5}, {-5, 0, 5}, {5, 0, 5}, {-5, -1, -5}, {5, -1, -5}, {-5, 5, -5}, {5, 5, -5}});
    Node& other = GetScene().CreateNode("other");
    other.SetPosition({20, 3, 0});
    other.AddComponent<BoxCollider>(Vec3{10, 1, 10}, Vec3{0, -0.5f, 0});
    Node& trigger = GetScene().CreateNode("trigger");
    trigger.SetLayer(Layers::Floor);
    trigger.SetPosition({0, 4, 0});
    trigger.AddComponent<BoxCollider>(Vec3{4, 1, 4}).SetIsTrigger(true);
    Frames(1);

    struct Case {
        Vec3 from;
        bool hits;
        const char* node;
        float y;
        float normalZ;
    } cases[] = {
        {{0, 10, 0}, true, "flat", 1.0f, 0},
        {{0, 10, -10}, true, "ramp", 2.5f, 0.447f},
        {{20, 10, 0}, false, "", 0, 0},
        {{60, 10, 0}, false, "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.x << ", " << c.from.z);
        const auto hit = physics.Raycast(c.from, {0, -1, 0}, 20, Layers::Floor);
        ASSERT_EQ(hit.has_value(), c.hits);
        if (!hit) continue;
        EXPECT_EQ(hit->node->Name(), c.node);
        // Sloped faces carry the collision margin of a few centimetres.
        EXPECT_NEAR(hit->point.y, c.y, 0.06f);
        EXPECT_NEAR(hit->normal.z, c.normalZ, 0.01f);
        EXPECT_NEAR(hit->distance, c.from.y - hit->point.y, 1e-3f);
    }
    EXPECT_FALSE(physics.Raycast({0, 10, 0}, {0, -1, 0}, 5, Layers::Floor)) << "beyond its reach";

    const auto before = PhysicsWorld::BulletAllocationCount();
    for (int i = 0; i < 100; ++i) physics.Raycast({0, 10, -10.0f * (i % 2)}, {0, -1, 0}, 20, Layers::Floor);
    EXPECT_EQ(PhysicsWorld::BulletAllocationCount(), before);
}

// A floor taken out of use (its node deactivated, as the pool does) and
// used again somewhere else keeps its body: cars meet it where it is now and
// not where it was, also after a change of size while it waited, and one
// destroyed while it waits takes its body with it.
TEST_F(PhysicsWorldTest, AFloorDeactivatedAndUsedAgainElsewhereIsMetWhereItIsNow)
{
    Node& floor = Tile("pooled", 0, 0);
    Frames(1);
    const std::size_t bodies = physics.BodyCount();

    floor.SetActive(false);
    Frames(1);
    EXPECT_EQ(physics.BodyCount(), bodies - 1);
    floor.SetPosition({40, 0, 0});
    floor.SetActive(true);
    Frames(1);
    EXPECT_EQ(physics.BodyCount(), bodies);

    RigidBody& atNew = Car({40, 1, 0});
    RigidBody& atOld = Car({0, 1, 0});
    Frames(90);
    EXPECT_NEAR(atNew.GetNode().Position().y, 0, 0.05f) << "lands on the floor where it is now";
    EXPECT_LT(atOld.GetNode().Position().y, -1) << "nothing left where it was";

    // Narrowed while it waited: the kept body is not used.
    floor.SetActive(false);
    floor.GetComponent<BoxCollider>()->SetSize({2, 1, 2});
    floor.SetActive(true);
    RigidBody& offEdge = Car({43, 1, 0});
    Frames(90);
    EXPECT_LT(offEdge.GetNode().Position().y, -1) << "3 off the middle of a floor now 2 wide";

    floor.SetActive(false);
    Frames(1);
    GetScene().Destroy(floor);
    Frames(2);
    EXPECT_EQ(physics.BodyCount(), bodies - 1 + 3);
}

// Floors of one kind share one collision shape, whose faces are worked out
// once: laying twenty equal tiles takes much less from Bullet's heap than
// twenty tiles of twenty sizes, and the shared shape still stops a car on
// each of them.
TEST_F(PhysicsWorldTest, EqualFloorsShareOneShape)
{
    auto lay = [&](bool equal, float x) {
        const auto before = PhysicsWorld::BulletAllocationCount();
        for (int i = 0; i < 20; ++i) {
            Node& n = GetScene().CreateNode("tile");
            n.SetLayer(Layers::Floor);
            n.SetPosition({x, 0, -10.0f * i});
            n.AddComponent<BoxCollider>(Vec3{equal ? 10.0f : 9.0f + 0.05f * i, 1, 10}, Vec3{0, -0.5f, 0});
        }
        Frames(1);
        return PhysicsWorld::BulletAllocationCount() - before;
    };
    Frames(1);
    const auto equal = lay(true, 0);
    const auto distinct = lay(false, 40);
    // Without sharing both take the same; with it, under half here.
    EXPECT_LT(equal * 3, distinct * 2) << equal << " against " << distinct;

    RigidBody& first = Car({0, 1, 0});
    RigidBody& last = Car({0, 1, -190});
    Frames(90);
    EXPECT_NEAR(first.GetNode().Position().y, 0, 0.05f);
    EXPECT_NEAR(last.GetNode().Position().y, 0, 0.05f);
}
