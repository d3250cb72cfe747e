// The shipped 3D content against what the race, the garage and the track
// builder expect of it: every car of car_attr, every floor the floor table
// can ask for, the effects, and an icon per car in the car atlas.

#include "game/app/ComponentTypes.h"

#include "engine/gui/SpriteAtlas.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CollisionHandler.h"
#include "engine/physics/ConvexCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"
#include "engine/scene/Layers.h"
#include "engine/world/TemplateStore.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using engine::Vec3;

nlohmann::ordered_json Table(const std::string& name)
{
    std::ifstream in(std::string(DG_RES_DIR) + "/Cfg/" + name + ".json");
    return nlohmann::ordered_json::parse(in);
}

struct Box3 {
    Vec3 min{1e9f, 1e9f, 1e9f}, max{-1e9f, -1e9f, -1e9f};
    void Add(Vec3 p)
    {
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
};

// Bounds of every mesh below node, in the space of `frame`.
Box3 MeshBounds(const engine::Node& node, const engine::Node& frame)
{
    Box3 box;
    std::vector<engine::MeshRenderer*> renderers;
    node.GetComponentsInChildren(renderers, true);
    const engine::Mat4 toFrame = frame.LocalToWorld().Inverse();
    for (const engine::MeshRenderer* r : renderers) {
        const engine::Mat4 m = toFrame * r->GetNode().LocalToWorld();
        for (const Vec3& p : r->mesh->positions) box.Add(m.TransformPoint(p));
    }
    return box;
}

void ForEachNode(const engine::Node& node, const std::function<void(const engine::Node&)>& f)
{
    f(node);
    for (std::size_t i = 0; i < node.ChildCount(); ++i) ForEachNode(*node.Child(i), f);
}

class CarArtTest : public ::testing::Test {
protected:
    CarArtTest() { game::RegisterComponentTypes(templates.Registry()); }

    engine::World world{engine::WorldDef{DG_RES_DIR, 1, nullptr}};
    engine::TemplateStore& templates = world.SetService(std::make_unique<engine::TemplateStore>(world));
};

TEST_F(CarArtTest, EveryCarIsARaceReadyModel)
{
    const auto cars = Table("car_attr");
    ASSERT_EQ(cars.size(), 30u);
    for (const auto& [level, row] : cars.items()) {
        const std::string name = row["name"].get<std::string>();
        SCOPED_TRACE("car " + level + " " + name);
        engine::Node& car = templates.Instantiate("Prefab/Cars/" + name);
        EXPECT_EQ(engine::TemplateStore::WithoutCloneSuffix(car.Name()), name);
        // The race adds the controller and the rigid body itself.
        EXPECT_EQ(car.ComponentCount(), 0u);
        ASSERT_GE(car.ChildCount(), 4u);
        EXPECT_EQ(car.Child(0)->Name(), "model");
        EXPECT_NE(car.Child(0)->GetComponent<engine::MeshRenderer>(), nullptr);
        EXPECT_NE(car.Child(1)->GetComponent<engine::BoxCollider>(), nullptr);

        // About 2 wide, 4 long, up to 1.4 tall, on its wheels at y = 0.
        const Box3 body = MeshBounds(*car.Child(0), car);
        EXPECT_NEAR(body.min.y, 0, 1e-3);
        EXPECT_GT(body.max.y, 0.9f);
        EXPECT_LT(body.max.y, 1.6f);
        EXPECT_GT(body.max.x - body.min.x, 1.8f);
        EXPECT_LT(body.max.x - body.min.x, 2.4f);
        EXPECT_GT(body.max.z - body.min.z, 3.4f);
        EXPECT_LT(body.max.z - body.min.z, 4.9f);
        // The collider stands on the ground too, inside the body.
        const auto& box = *car.Child(1)->GetComponent<engine::BoxCollider>();
        EXPECT_NEAR(box.Center().y - box.Size().y * 0.5f, 0, 1e-3);
        EXPECT_LE(box.Size().z, body.max.z - body.min.z);

        // The effect anchors, children 2 and 3, sit at the tail (forward is +Z).
        for (std::size_t i : {std::size_t{2}, std::size_t{3}}) {
            const Vec3 at = car.Child(i)->LocalPosition();
            EXPECT_LT(at.z, body.min.z + 0.2f);
            EXPECT_GT(at.y, 0);
        }
        EXPECT_LT(car.Child(2)->LocalPosition().x, car.Child(3)->LocalPosition().x);
        car.SetActive(false);
    }
}

TEST_F(CarArtTest, TheEffectsAndTheShadowCasterBuild)
{
    engine::Node& anchor = world.GetScene().CreateNode("anchor");
    engine::Node& danqi = templates.Instantiate("Prefab/Particle/danqi", &anchor);
    // Flames wait switched off until the car lights its nitro.
    EXPECT_FALSE(danqi.ActiveSelf());
    EXPECT_NE(danqi.GetComponentInChildren<engine::ParticleSystem>(true), nullptr);
    engine::Node& tail = templates.Instantiate("Prefab/Particle/tail", &anchor);
    EXPECT_TRUE(tail.ActiveSelf());
    EXPECT_NE(tail.GetComponent<engine::TrailRenderer>(), nullptr);
    engine::Node& caster = templates.Instantiate("Prefab/CharacterShadowCaster", &anchor);
    const auto* blob = caster.GetComponentInChildren<engine::MeshRenderer>();
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->material.blend, engine::BlendMode::Transparent);
    EXPECT_NE(caster.ComponentCount(), 0u); // the component that keeps it level
}

// Seen from above, the halo's bright band (where it is at least half as
// strong as its peak) must show round the car's nose and tail, not hide
// under the car, and hug it rather than float apart: on every car it ends
// beyond the nose and starts less than half the car's width past it. The
// halo rides on the blob, so it tilts with it on a ramp.
TEST_F(CarArtTest, TheHaloUnderTheCarShowsPastEveryCarsNoseAndTail)
{
    engine::Node& anchor = world.GetScene().CreateNode("anchor");
    engine::Node& caster = templates.Instantiate("Prefab/CharacterShadowCaster", &anchor);
    engine::Node* blob = caster.Find("blob");
    ASSERT_NE(blob, nullptr);
    engine::Node* halo = blob->Find("halo");
    ASSERT_NE(halo, nullptr);
    const auto* ring = halo->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(ring, nullptr);
    ASSERT_NE(ring->mesh, nullptr);
    EXPECT_EQ(ring->material.blend, engine::BlendMode::Transparent);
    const auto& mesh = *ring->mesh;
    ASSERT_EQ(mesh.colors.size(), mesh.positions.size());
    float peak = 0;
    for (const auto& c : mesh.colors) peak = std::max(peak, c.a);
    ASSERT_GT(peak, 0.5f);
    float inner = 1e9f, outer = 0;
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        if (mesh.colors[i].a < peak * 0.5f) continue;
        const float r = std::hypot(mesh.positions[i].x, mesh.positions[i].z);
        inner = std::min(inner, r);
        outer = std::max(outer, r);
    }
    const auto cars = Table("car_attr");
    for (const auto& [level, row] : cars.items()) {
        const std::string name = row["name"].get<std::string>();
        SCOPED_TRACE("car " + level + " " + name);
        engine::Node& car = templates.Instantiate("Prefab/Cars/" + name);
        const Box3 body = MeshBounds(*car.Child(0), car);
        const float halfLength = std::max(body.max.z, -body.min.z);
        EXPECT_GT(outer, halfLength + 0.2f);
        EXPECT_LT(inner, halfLength + (body.max.x - body.min.x) * 0.5f);
        car.SetActive(false);
    }
}

// The template names the track builder loads: plain and special floors get
// "_R" and "_L", corners keep their names, plus the lead-in and the end.
std::vector<std::string> FloorTemplateNames()
{
    std::vector<std::string> names{"road_1_R", "road_end"};
    const auto floors = Table("floor");
    for (const auto& [id, row] : floors.items()) {
        const std::string name = row["floorName"].get<std::string>();
        if (name.find('R') != std::string::npos || name.find('L') != std::string::npos) {
            names.push_back(name);
        } else {
            names.push_back(name + "_R");
            names.push_back(name + "_L");
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

TEST_F(CarArtTest, EveryFloorTheTablesNameIsLaidFlushOnItsCells)
{
    for (const std::string& name : FloorTemplateNames()) {
        SCOPED_TRACE(name);
        engine::Node& floor = templates.Instantiate("Prefab/Road/" + name);
        EXPECT_EQ(engine::TemplateStore::WithoutCloneSuffix(floor.Name()), name);
        ForEachNode(floor, [](const engine::Node& n) { EXPECT_EQ(n.Layer(), engine::Layers::Floor) << n.Name(); });

        // The first renderer below the root is the road top the track's
        // texture goes on.
        const auto* top = floor.GetComponentInChildren<engine::MeshRenderer>(true);
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(&top->GetNode(), &floor);
        ASSERT_NE(top->material.texture, nullptr);

        const bool end = name == "road_end";
        const bool right = name.ends_with("_R") || name == "road_turn_R";
        const float cells = name.find('3') != std::string::npos ? 3.0f : name.find('2') != std::string::npos ? 2.0f : 1.0f;
        const bool ramp = name.find("road_1_up") != std::string::npos;
        // Footprint: from the origin 10 per cell towards -x and -z (the end
        // floor is a 20 x 20 plaza).
        Vec3 size = end ? Vec3{20, 0, 20} : right ? Vec3{10, 0, 10 * cells} : Vec3{10 * cells, 0, 10};
        if (name.starts_with("road_turn")) size = {10, 0, 10};
        Box3 surface;
        for (const Vec3& p : top->mesh->positions) surface.Add(p);
        EXPECT_NEAR(surface.max.x, 0, 1e-3);
        EXPECT_NEAR(surface.max.z, 0, 1e-3);
        EXPECT_NEAR(surface.min.x, -size.x, 1e-3);
        EXPECT_NEAR(surface.min.z, -size.z, 1e-3);
        EXPECT_NEAR(surface.min.y, 0, 1e-3);
        EXPECT_NEAR(surface.max.y, ramp ? 2.5f : 0.0f, 1e-3);

        // The physics shape's top is the road top, cell edge to cell edge,
        // so one floor meets the next without a step. It sits on the root:
        // contacts name the floor by the root's name.
        if (ramp) {
            const auto* hull = floor.GetComponent<engine::ConvexCollider>();
            ASSERT_NE(hull, nullptr);
            Box3 b;
            for (const Vec3& p : hull->Points()) {
                b.Add(p);
                // The top climbs from 0 at the entry to 2.5 at the far edge.
                const float along = right ? -p.z : -p.x;
                if (p.y > -0.5f) {
                    EXPECT_NEAR(p.y, along / 10 * 2.5f, 1e-3);
                }
            }
            EXPECT_NEAR(b.min.x, -10, 1e-3);
            EXPECT_NEAR(b.min.z, -10, 1e-3);
            EXPECT_NEAR(b.max.x, 0, 1e-3);
            EXPECT_NEAR(b.max.z, 0, 1e-3);
        } else {
            const auto* box = floor.GetComponent<engine::BoxCollider>();
            ASSERT_NE(box, nullptr);
            EXPECT_NEAR(box->Center().y + box->Size().y * 0.5f, 0, 1e-4);
            EXPECT_NEAR(box->Center().x + box->Size().x * 0.5f, 0, 1e-4);
            EXPECT_NEAR(box->Center().z + box->Size().z * 0.5f, 0, 1e-4);
            EXPECT_NEAR(box->Size().x, size.x, 1e-4);
            EXPECT_NEAR(box->Size().z, size.z, 1e-4);
        }

        if (end) {
            // The fireworks wait switched off; the race replays them by
            // switching the child off and on.
            engine::Node* fireWork = floor.Find("FireWork");
            ASSERT_NE(fireWork, nullptr);
            EXPECT_FALSE(fireWork->ActiveSelf());
            std::vector<engine::ParticleSystem*> effects;
            fireWork->GetComponentsInChildren(effects, true);
            EXPECT_FALSE(effects.empty());
            for (const auto* p : effects) EXPECT_TRUE(p->playOnAwake);
        } else {
            EXPECT_EQ(name.find("end"), std::string::npos);
        }
        floor.SetActive(false);
    }
}

TEST_F(CarArtTest, TheAtlasHoldsAnIconForEveryCar)
{
    const auto atlas = engine::SpriteAtlas::Load(world.Resources(), "Texture/Atlas/Car");
    const auto cars = Table("car_attr");
    for (const auto& [level, row] : cars.items()) {
        std::string sprite = "icon_" + row["name"].get<std::string>();
        std::transform(sprite.begin(), sprite.end(), sprite.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const engine::Sprite* s = atlas->Find(sprite);
        ASSERT_NE(s, nullptr) << sprite;
        // A drawn car on a clear background: a good part of the icon is
        // covered and its border is clear.
        int covered = 0, edge = 0;
        const engine::Image& pic = atlas->Picture();
        for (int y = s->y; y < s->y + s->h; ++y)
            for (int x = s->x; x < s->x + s->w; ++x) {
                const int alpha = pic.pixels[static_cast<std::size_t>((y * pic.width + x) * 4 + 3)];
                if (alpha > 128) ++covered;
                const bool border = x == s->x || y == s->y || x == s->x + s->w - 1 || y == s->y + s->h - 1;
                if (border && alpha > 8) ++edge;
            }
        EXPECT_GT(covered, s->w * s->h / 5) << sprite;
        EXPECT_EQ(edge, 0) << sprite;
    }
}

// Counts the floors a car begins to touch.
class FloorCounter final : public engine::Component, public engine::CollisionHandler {
public:
    std::map<std::string, int> begins;
    void OnCollisionEnter(const engine::Collision& c) override
    {
        if (c.other) ++begins[c.other->Name()];
    }
};

// A car driven the way the race drives it (its node moved along its heading
// every frame, the rigid body adding gravity and contacts, every rotation
// free) runs over the seams of the shipped straights, up the ramp and on:
// no lurch at a seam, each floor touched once, level again after the ramp.
TEST_F(CarArtTest, ACarRunsOverTheSeamsAndUpTheRampWithoutALurch)
{
    engine::PhysicsWorld::Install(world);
    engine::Node& roads = world.GetScene().CreateNode("roads");
    // Laid as the track builder lays a right-running stretch.
    struct Piece {
        const char* name;
        float cells;
    };
    const Piece pieces[] = {{"road_1_R", 1}, {"road_1_R", 1}, {"road_1_R", 1}, {"road_2_R", 2}, {"road_3_R", 3},
                            {"road_1_R", 1}, {"road_1_up_R", 1}, {"road_1_R", 1}, {"road_2_R", 2}};
    float z = 32, y = 0, rampEntry = 0;
    int index = 0;
    for (const Piece& p : pieces) {
        engine::Node& floor = templates.Instantiate(std::string("Prefab/Road/") + p.name, &roads);
        floor.SetName(p.name + std::string("#") + std::to_string(index++)); // one counter entry per floor
        z -= 10;
        floor.SetPosition({0, y, z});
        z -= 10 * p.cells - 10;
        if (std::string(p.name) == "road_1_up_R") {
            rampEntry = z;
            y += 2.5f;
        }
    }
    const float trackEnd = z - 10;

    engine::Node& car = templates.Instantiate("Prefab/Cars/car_19", &roads);
    car.SetPosition({-4.93f, 0.02f, 18});
    car.SetEulerAngles({0, 180, 0});
    car.SetLocalScale({0.6f, 0.6f, 0.6f});
    auto& body = car.AddComponent<engine::RigidBody>();
    body.SetMass(5);
    body.SetDrag(0);
    body.SetAngularDrag(0);
    body.SetCollisionDetection(engine::CollisionDetectionMode::ContinuousDynamic);
    body.SetFreezeRotation(false);
    auto& counter = car.AddComponent<FloorCounter>();

    const float dt = 1.0f / 60, speed = 20;
    float worstFlat = 0, worstTilt = 0;
    for (int frame = 0; frame < 600 && car.Position().z > trackEnd + 6; ++frame) {
        car.SetPosition(car.Position() + car.Forward() * (speed * dt));
        world.Step(dt);
        const Vec3 at = car.Position();
        if (at.z > rampEntry + 1) {
            worstFlat = std::max(worstFlat, std::fabs(at.y));
            worstTilt = std::max(worstTilt, std::acos(std::clamp(car.Up().y, -1.0f, 1.0f)) * 180 / engine::kPi);
        }
    }
    EXPECT_LT(worstFlat, 0.06f);
    EXPECT_LT(worstTilt, 3.0f);
    // Up the ramp and level again on the raised floors.
    for (int frame = 0; frame < 60; ++frame) world.Step(dt);
    EXPECT_NEAR(car.Position().y, 2.5f, 0.08f);
    EXPECT_LT(car.Position().z, trackEnd + 10);
    // Every floor up to the ramp's top is touched once; off the crest the car
    // hops a little, so the floor after it may see a landing too.
    for (std::size_t i = 0; i < roads.ChildCount(); ++i) {
        const engine::Node& floor = *roads.Child(i);
        if (floor.Name().starts_with("car")) continue;
        const int begins = counter.begins[floor.Name()];
        if (floor.Position().z >= rampEntry) {
            EXPECT_EQ(begins, 1) << floor.Name();
        } else if (floor.Position().z - 10 > car.Position().z) {
            EXPECT_GE(begins, 1) << floor.Name();
        }
    }
}

} // namespace
