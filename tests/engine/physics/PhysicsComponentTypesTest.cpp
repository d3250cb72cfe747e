/*
 * Tests how physics components are built from JSON templates. The fixture sets up a world with a
 * template store, the physics component types and a physics world; each test writes templates to
 * disk and instantiates them by path. One test reads the properties back from the finished
 * components, and the other checks that a bad entry raises an error naming both the template and
 * the property.
 */
#include "engine/physics/BoxCollider.h"
#include "engine/physics/ConvexCollider.h"
#include "engine/physics/PhysicsComponentTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/world/TemplateError.h"
#include "engine/world/TemplateStore.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace engine;

namespace {

// Templates written to a folder of the test's, which is the resource root.
class PhysicsTemplates : public ::testing::Test {
protected:
    // The members are built in the order they are declared: the root path first, then the world,
    // which needs it, then the store, which lives in the world as a service. The component types
    // are registered here, before a test instantiates a template that names them. The process id
    // keeps test processes running at once out of each other's folders.
    PhysicsTemplates()
        : root(std::filesystem::temp_directory_path() / ("dg-physics-templates-" + std::to_string(::getpid()))),
          world(Def(root)),
          store(world.SetService(std::make_unique<TemplateStore>(world)))
    {
        RegisterPhysicsComponents(store.Registry());
        PhysicsWorld::Install(world);
    }
    ~PhysicsTemplates() override { std::filesystem::remove_all(root); }

    // Static because it runs while the world is still being initialised. It creates the folders
    // before the world receives the path.
    static WorldDef Def(const std::filesystem::path& root)
    {
        std::filesystem::create_directories(root / "Prefab");
        WorldDef def;
        def.resourceRoot = root;
        return def;
    }

    // The file is closed when the statement ends, so a test can instantiate the template right
    // after. Templates are asked for without the extension: "Car" becomes "Prefab/Car".
    void Write(const std::string& name, const std::string& json)
    {
        std::ofstream(root / "Prefab" / (name + ".json")) << json;
    }

    std::filesystem::path root;
    World world;
    // Refers to the store the world owns, so it must not be used after the world is gone.
    TemplateStore& store;
};

} // namespace

TEST_F(PhysicsTemplates, BuildTheCarAFloorAndARamp)
{
    Write("Car", R"({ "name": "Car", "components": [
        { "type": "BoxCollider", "center": [0, 0.4, 0], "size": [1.6, 0.8, 3.2] },
        { "type": "RigidBody", "mass": 5, "drag": 0, "angularDrag": 0, "useGravity": true,
          "collisionDetection": "ContinuousDynamic", "constraints": ["FreezeRotationY", "FreezePositionX"],
          "freezeRotation": false } ] })");
    Write("road_1_R", R"({ "name": "road_1_R", "layer": "Floor", "components": [
        { "type": "BoxCollider", "center": [-5, -0.5, -5], "size": [10, 1, 10] } ] })");
    Write("road_1_up_R", R"({ "name": "road_1_up_R", "layer": "Floor", "components": [
        { "type": "ConvexCollider", "points": [[-10,-1,0], [0,-1,0], [-10,0,0], [0,0,0],
                                               [-10,-1,-10], [0,-1,-10], [-10,2.5,-10], [0,2.5,-10]] },
        { "type": "BoxCollider", "size": [1, 1, 1], "isTrigger": true, "enabled": false } ] })");

    Node& car = store.Instantiate("Prefab/Car");
    const RigidBody& rb = *car.GetComponent<RigidBody>();
    EXPECT_EQ(rb.Mass(), 5);
    EXPECT_EQ(rb.Drag(), 0);
    EXPECT_EQ(rb.AngularDrag(), 0);
    EXPECT_EQ(rb.CollisionDetection(), CollisionDetectionMode::ContinuousDynamic);
    // The general switch comes after the list and clears its rotation part.
    EXPECT_EQ(rb.Constraints(), RigidBodyConstraints::FreezePositionX);
    const BoxCollider& box = *car.GetComponent<BoxCollider>();
    // Exact comparison: the numbers in the JSON must arrive as the same floats that these literals
    // give.
    EXPECT_EQ(box.Center(), (Vec3{0, 0.4f, 0}));
    EXPECT_EQ(box.Size(), (Vec3{1.6f, 0.8f, 3.2f}));

    Node& floor = store.Instantiate("Prefab/road_1_R");
    EXPECT_EQ(floor.GetComponent<BoxCollider>()->Center(), (Vec3{-5, -0.5f, -5}));
    Node& ramp = store.Instantiate("Prefab/road_1_up_R");
    // The eight points are the corners of a ramp whose top climbs from 0 to 2.5 over 10 units
    // along -z.
    EXPECT_EQ(ramp.GetComponent<ConvexCollider>()->Points().size(), 8u);
    EXPECT_TRUE(ramp.GetComponent<BoxCollider>()->IsTrigger());
    // One body for each instance. The ramp has two colliders, one of them disabled, and still
    // counts once.
    EXPECT_EQ(PhysicsWorld::Find(&world)->BodyCount(), 3u);
}

TEST_F(PhysicsTemplates, BrokenEntriesNameTheProperty)
{
    struct Case {
        const char* name;
        const char* component;
        const char* want;
    };
    // The flat hull has four points that all lie at y = 0 and so enclose no volume; the short
    // point has two numbers instead of three.
    const Case cases[] = {
        {"BadConstraint", R"({ "type": "RigidBody", "constraints": ["FreezeYaw"] })", "constraints"},
        {"NotAList", R"({ "type": "RigidBody", "constraints": "FreezeAll" })", "constraints"},
        {"ZeroMass", R"({ "type": "RigidBody", "mass": 0 })", "mass"},
        {"BadMode", R"({ "type": "RigidBody", "collisionDetection": "Sweep" })", "collisionDetection"},
        {"FlatBox", R"({ "type": "BoxCollider", "size": [1, 0, 1] })", "size"},
        {"FlatHull", R"({ "type": "ConvexCollider", "points": [[0,0,0], [1,0,0], [0,0,1], [1,0,1]] })", "points"},
        {"ShortPoint", R"({ "type": "ConvexCollider", "points": [[0,0,0], [1,0], [0,1,1], [1,0,1]] })", "points"},
        {"Misspelt", R"({ "type": "BoxCollider", "centre": [0, 0, 0] })", "centre"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name serves as both file name and node name, so the path looked for in the
        // message belongs to this case alone.
        Write(c.name, std::string(R"({ "name": ")") + c.name + R"(", "components": [ )" + c.component + " ] }");
        try {
            store.Instantiate(std::string("Prefab/") + c.name);
            // Reached only when nothing was thrown. It records a failure without leaving the test,
            // so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const TemplateError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(std::string("Prefab/") + c.name), std::string::npos) << message;
            EXPECT_NE(message.find(c.want), std::string::npos) << message;
        }
    }
}
