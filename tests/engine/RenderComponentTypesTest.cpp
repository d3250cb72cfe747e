/*
 * Builds render components from JSON templates written to a temporary resource folder and checks
 * what arrives in the C++ objects. A test writes its files, instantiates a template through the
 * fixture's store, then reads the components off the resulting nodes. The cases cover property
 * values, meshes shared between components, box faces left out, and the error text for bad
 * entries. The files must be on disk before the template that names them is instantiated, and the
 * component types are registered once per fixture, ahead of any template.
 */
#include "engine/graphics/ImageIO.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderComponentTypes.h"
#include "engine/render/TrailRenderer.h"
#include "engine/scene/Layers.h"
#include "engine/world/TemplateStore.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace engine;

// Gives each test a resource folder, a world and a template store of its own, so files written by
// one test can't be seen by another.
class RenderComponentTypesTest : public ::testing::Test {
protected:
    // The member initialisers below have run by now, so the folder exists and the store is ready
    // when this body starts.
    RenderComponentTypesTest()
    {
        std::filesystem::create_directories(root / "Prefab/T");
        std::filesystem::create_directories(root / "Mesh");
        std::filesystem::create_directories(root / "Texture/Floor");
        // The pixel vector holds 4 * 4 * 4 = 64 bytes, four for each pixel of a 4 by 4 image, all
        // 200. The tests recognise the loaded texture by that width and height.
        SavePng(Image{4, 4, std::vector<std::uint8_t>(4 * 4 * 4, 200), 0, ""}, root / "Texture/Floor/grey.png");
        // Has to come before the first Instantiate(): the "type" strings in the templates are
        // found through this registry.
        RegisterRenderComponents(templates.Registry());
    }
    // The body runs before the members are destroyed, so the folder goes while the world still
    // exists.
    ~RenderComponentTypesTest() override
    {
        // The overload taking an error code reports a failed removal through it. The throwing one
        // could let an exception out of a destructor, which ends the whole test program.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // Static because it initialises the first member, when the rest of the fixture isn't
    // constructed yet.
    static std::filesystem::path MakeRoot()
    {
        // mkdtemp() overwrites the six X characters in place, so it needs a writable buffer, and
        // the same string holds the real folder name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "dg-render-types-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        return pattern;
    }
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the next call reads it. It doesn't create folders: the parent must be one the constructor
    // made.
    void Write(const std::string& path, const std::string& json) { std::ofstream(root / path) << json; }
    // A template "Prefab/T/<name>" whose root carries one component entry.
    Node& One(const std::string& name, const std::string& component)
    {
        // The name serves as file name, template name and root node name, which lets
        // BadEntriesFailNamingThePlace predict the error prefix from it. The component text is
        // pasted in as it is, so it must be one complete JSON object.
        Write("Prefab/T/" + name + ".json", R"({"name": ")" + name + R"(", "components": [)" + component + "]}");
        return templates.Instantiate("Prefab/T/" + name);
    }

    // Declaration order matters from here on: the world is built from the folder and the store
    // from the world.
    std::filesystem::path root = MakeRoot();
    World world{WorldDef{root, 1, nullptr}};
    // The store is handed over to the world, and this reference is the fixture's way back to it.
    TemplateStore& templates = world.SetService(std::make_unique<TemplateStore>(world));
};

// Starts inside out, min above max, so the first point replaces both ends. A mesh without points
// leaves it that way.
struct Bounds {
    Vec3 min{1e9f, 1e9f, 1e9f}, max{-1e9f, -1e9f, -1e9f};
};
// Reads the vertex positions as stored, so a primitive's "position" and "rotation" show in the
// result only if they were applied when the mesh was built.
Bounds BoundsOf(const Mesh& m)
{
    Bounds b;
    for (const Vec3& p : m.positions) {
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
    }
    return b;
}

// Puts one component of each type on a named child, so Find() can pick each out of a single
// template. Several values are given in a short form, to check how the missing part is filled in.
TEST_F(RenderComponentTypesTest, EachTypeTakesItsProperties)
{
    Write("Prefab/T/Scene.json", R"({
      "name": "Scene",
      "children": [
        {"name": "cam", "components": [{"type": "Camera", "projection": "Orthographic", "orthographicSize": 12, "fieldOfView": 40,
          "nearClip": 1, "farClip": 300, "depth": 2, "cullingMask": ["Floor", 9], "clearFlags": "DepthOnly",
          "backgroundColor": [0, 0.5, 1], "rect": [0, 0.5, 1, 0.5], "depthTextureMode": "Depth",
          "targetTexture": "CarModelView", "targetSize": [256, 128]}]},
        {"name": "sun", "components": [{"type": "Light", "color": [1, 0.9, 0.8], "intensity": 0.7, "ambient": [0.3, 0.3, 0.4]}]},
        {"name": "body", "components": [{"type": "MeshRenderer", "texture": "Texture/Floor/grey", "color": [1, 0, 0, 0.5],
          "lit": false, "blend": "Transparent", "doubleSided": true,
          "primitives": [{"shape": "box", "size": [2, 1, 4], "position": [0, 0.5, 0], "color": [0, 1, 0]},
                         {"shape": "cylinder", "radius": 0.4, "height": 0.3, "segments": 8, "position": [1, 0.4, 1.5], "rotation": [0, 0, 90]}]}]},
        {"name": "fx", "components": [{"type": "ParticleSystem", "duration": 2, "looping": false, "playOnAwake": false,
          "rateOverTime": 0, "bursts": [{"time": 0, "count": 40}, {"time": 0.5, "count": 20}], "maxParticles": 80,
          "startLifetime": [1, 1.5], "startSpeed": 6, "startSize": [0.2, 0.4], "startColor": [1, 0, 0], "startColorB": [0, 0, 1],
          "coneAngle": 180, "shapeRadius": 0.5, "sizeOverLifetime": [1, 0],
          "colorOverLifetime": [{"time": 0, "color": [1, 1, 1]}, {"time": 1, "color": [1, 1, 1, 0]}],
          "gravity": [0, -4, 0], "drag": 1.5, "simulationSpace": "Local", "randomSeed": 9, "blend": "Additive"}]},
        {"name": "trail", "components": [{"type": "TrailRenderer", "time": 0.5, "minVertexDistance": 0.2, "startWidth": 0.4,
          "endWidth": 0.1, "startColor": [1, 1, 1, 0.8], "endColor": [0, 0, 1, 0], "alignment": "Normal", "normal": [0, 2, 0],
          "emitting": false, "maxPoints": 64}]}
      ]})");
    Node& scene = templates.Instantiate("Prefab/T/Scene");

    const Camera& cam = *scene.Find("cam")->GetComponent<Camera>();
    EXPECT_EQ(cam.projection, Projection::Orthographic);
    EXPECT_FLOAT_EQ(cam.orthographicSize, 12);
    EXPECT_FLOAT_EQ(cam.fieldOfView, 40);
    EXPECT_FLOAT_EQ(cam.farClip, 300);
    EXPECT_FLOAT_EQ(cam.depth, 2);
    // The list mixes a layer name and a plain number; each entry adds its own bit to the mask.
    EXPECT_EQ(cam.cullingMask, Layers::Mask(Layers::Floor) | Layers::Mask(9));
    EXPECT_EQ(cam.clearFlags, CameraClear::DepthOnly);
    EXPECT_FLOAT_EQ(cam.rect.y, 0.5f);
    EXPECT_EQ(cam.depthTextureMode, DepthTextureMode::Depth);
    // The name and "targetSize" together give a texture of 256 by 128. The pointer is asserted
    // because the next lines read through it.
    ASSERT_NE(cam.targetTexture, nullptr);
    EXPECT_EQ(cam.targetTexture->width, 256);
    EXPECT_EQ(cam.targetTexture->height, 128);

    const Light& sun = *scene.Find("sun")->GetComponent<Light>();
    EXPECT_FLOAT_EQ(sun.intensity, 0.7f);
    EXPECT_FLOAT_EQ(sun.ambient.b, 0.4f);

    const MeshRenderer& body = *scene.Find("body")->GetComponent<MeshRenderer>();
    ASSERT_TRUE(body.mesh);
    // Six box faces of two triangles make 12. Each of the 8 cylinder segments adds two on the side
    // and one on each cap, 32 in all, for a total of 44.
    EXPECT_EQ(body.mesh->TriangleCount(), 12u + 8u * 4u); // a box, and a cylinder's side and two caps
    const Bounds b = BoundsOf(*body.mesh);
    // The box is 1 high and centred at y = 0.5. The cylinder, radius 0.4 at y = 0.4, doesn't reach
    // lower either.
    EXPECT_NEAR(b.min.y, 0, 1e-5);       // the box stands on y = 0
    // The box ends at x = 1. Turned by 90 degrees about z, the cylinder has its 0.3 height along
    // x, centred at 1, so it ends at 1 + 0.15.
    EXPECT_NEAR(b.max.x, 1.15f, 1e-5);   // the wheel, turned onto its side, sticks out along x
    // The primitive's own colour lands in the vertices, with alpha 1 filled in for the three
    // numbers given. The component's red, half-transparent colour stays apart in the material,
    // checked below.
    EXPECT_EQ(body.mesh->colors.front(), (Color{0, 1, 0, 1}));
    ASSERT_NE(body.material.texture, nullptr);
    EXPECT_EQ(body.material.texture->width, 4);
    EXPECT_FALSE(body.material.lit);
    EXPECT_EQ(body.material.blend, BlendMode::Transparent);
    EXPECT_TRUE(body.material.doubleSided);
    EXPECT_FLOAT_EQ(body.material.color.a, 0.5f);

    const ParticleSystem& fx = *scene.Find("fx")->GetComponent<ParticleSystem>();
    ASSERT_EQ(fx.bursts.size(), 2u);
    EXPECT_EQ(fx.bursts[1].count, 20);
    EXPECT_FALSE(fx.looping);
    EXPECT_FALSE(fx.playOnAwake);
    // A pair gives minimum and maximum, while the single number 6 for "startSpeed" sets both ends
    // alike.
    EXPECT_FLOAT_EQ(fx.startLifetimeMax, 1.5f);
    EXPECT_FLOAT_EQ(fx.startSpeedMin, 6);
    EXPECT_FLOAT_EQ(fx.startSpeedMax, 6);
    EXPECT_EQ(fx.startColorA, (Color{1, 0, 0, 1}));
    EXPECT_EQ(fx.startColorB, (Color{0, 0, 1, 1}));
    EXPECT_EQ(fx.colorOverLifetime.keyCount, 2);
    // The last key, at time 1, has alpha 0; the first key's three numbers leave its alpha to the
    // default.
    EXPECT_FLOAT_EQ(fx.colorOverLifetime.Evaluate(1).a, 0);
    EXPECT_FLOAT_EQ(fx.sizeOverLifetimeEnd, 0);
    EXPECT_EQ(fx.simulationSpace, ParticleSpace::Local);
    EXPECT_EQ(fx.randomSeed, 9u);
    EXPECT_EQ(fx.material.blend, BlendMode::Additive);

    const TrailRenderer& trail = *scene.Find("trail")->GetComponent<TrailRenderer>();
    EXPECT_FLOAT_EQ(trail.time, 0.5f);
    EXPECT_EQ(trail.alignment, TrailAlignment::Normal);
    // The template gives [0, 2, 0], so an exact match with the unit vector shows the length was
    // divided out.
    EXPECT_EQ(trail.normal, Vec3::Up()); // normalised
    EXPECT_FALSE(trail.emitting);
    EXPECT_EQ(trail.maxPoints, 64);
}

// Compares the mesh handles of separate templates: the same file, or the same primitive list, must
// lead to one mesh.
TEST_F(RenderComponentTypesTest, MeshFilesAndPrimitiveListsAreShared)
{
    // Raw triangles with their own uvs and colours, plus a primitive, in one file.
    Write("Mesh/Tile.json", R"({
      "positions": [0, 0, 0,  -10, 0, 0,  0, 0, -10],
      "uvs": [1, 0,  0, 0,  1, 1],
      "colors": [1, 1, 1, 1,  1, 1, 1, 1,  1, 0, 0, 1],
      "indices": [0, 2, 1],
      "primitives": [{"shape": "plane", "size": [2, 2], "position": [0, 1, 0]}]})");
    const std::string tile = R"({"type": "MeshRenderer", "mesh": "Mesh/Tile"})";
    const std::string boxes = R"({"type": "MeshRenderer", "primitives": [{"shape": "box", "size": [1, 1, 1]}]})";
    Node& a = One("A", tile);
    Node& b = One("B", tile);
    Node& c = One("C", boxes);
    Node& d = One("D", boxes);
    // Same size as the box in C and D but another shape, so a sharing key that left out the shape
    // would be caught here.
    Node& e = One("E", R"({"type": "MeshRenderer", "primitives": [{"shape": "wedge", "size": [1, 1, 1]}]})");

    const auto& meshA = a.GetComponent<MeshRenderer>()->mesh;
    EXPECT_EQ(meshA, b.GetComponent<MeshRenderer>()->mesh);
    EXPECT_EQ(c.GetComponent<MeshRenderer>()->mesh, d.GetComponent<MeshRenderer>()->mesh);
    EXPECT_NE(c.GetComponent<MeshRenderer>()->mesh, e.GetComponent<MeshRenderer>()->mesh);
    // Two triangles from the plane and one from the raw indices. Asserted, since the lines below
    // index into the vertex arrays.
    ASSERT_EQ(meshA->TriangleCount(), 3u);
    // Primitives come first, then the raw part; both keep their own data.
    const std::size_t raw = 4;
    // The plane's four corners take indices 0 to 3, so the file's own vertex k sits at 4 + k, and
    // its second position is at 5.
    EXPECT_EQ(meshA->positions[raw + 1], (Vec3{-10, 0, 0}));
    EXPECT_EQ(meshA->uvs[raw + 2], (Vec2{1, 1}));
    EXPECT_EQ(meshA->colors[raw + 2], (Color{1, 0, 0, 1}));
    EXPECT_EQ(meshA->normals[raw], Vec3::Up()); // none given: up
    // Vertex 0 belongs to the plane, which its "position" lifts to y = 1.
    EXPECT_FLOAT_EQ(meshA->positions[0].y, 1);
    EXPECT_NO_THROW(meshA->Validate());
}

// Covers "top" and "bottom" of a box, which takes 12 - 4 = 8 triangles.
TEST_F(RenderComponentTypesTest, CoveredBoxFacesAreLeftOut)
{
    Node& open = One("Open", R"({"type": "MeshRenderer", "primitives": [{"shape": "box", "size": [2, 1, 2], "covered": ["top", "bottom"]}]})");
    const Mesh& mesh = *open.GetComponent<MeshRenderer>()->mesh;
    EXPECT_EQ(mesh.TriangleCount(), 8u);
    // The faces left out must take their vertices with them: a leftover top or bottom vertex would
    // still carry a normal along y.
    for (const Vec3& n : mesh.normals) EXPECT_FLOAT_EQ(n.y, 0);
    // Still the whole box's extent: the four sides remain.
    const Bounds b = BoundsOf(mesh);
    // With no "position" the box is centred on the origin, so the size [2, 1, 2] reaches half as
    // far to either side.
    EXPECT_EQ(b.min, (Vec3{-1, -0.5f, -1}));
    EXPECT_EQ(b.max, (Vec3{1, 0.5f, 1}));
    EXPECT_NO_THROW(mesh.Validate());
}

// Each entry holds one mistake, and its error must say both where it is and what is wrong.
TEST_F(RenderComponentTypesTest, BadEntriesFailNamingThePlace)
{
    // Three positions allow indices 0 to 2. The 3 is element 2 of "indices", counted from zero,
    // which is the number the message gives.
    Write("Mesh/BadIndex.json", R"({"positions": [0, 0, 0, 1, 0, 0, 0, 0, 1], "indices": [0, 1, 3]})");
    Write("Mesh/Odd.json", R"({"positions": [0, 0, 0, 1, 0], "indices": [0, 1, 2]})");
    // Positions and indices are valid here, so the misspelt key alone has to make the file fail.
    Write("Mesh/Extra.json", R"({"positions": [0, 0, 0, 1, 0, 0, 0, 0, 1], "indices": [0, 1, 2], "normal": []})");
    struct Case {
        const char* entry;
        const char* expected;
    };
    // This test's folder has no Mesh/Tile, yet that entry expects "not both": the clash between
    // the two keys is reported ahead of the missing file. List positions in the messages count
    // from zero, so the second of two bursts is #1.
    const Case cases[] = {
        {R"({"type": "MeshRenderer"})", "needs \"mesh\" or \"primitives\""},
        {R"({"type": "MeshRenderer", "mesh": "Mesh/Tile", "primitives": []})", "not both"},
        {R"({"type": "MeshRenderer", "mesh": "Mesh/Missing"})", "property \"mesh\": resource \"Mesh/Missing\""},
        {R"({"type": "MeshRenderer", "mesh": "Mesh/BadIndex"})", "\"indices\": element 2 is not a position index"},
        {R"({"type": "MeshRenderer", "mesh": "Mesh/Odd"})", "\"positions\": 5 numbers, not a multiple of 3"},
        {R"({"type": "MeshRenderer", "mesh": "Mesh/Extra"})", "mesh \"Mesh/Extra\": unknown key \"normal\""},
        {R"({"type": "MeshRenderer", "primitives": [{"shape": "box", "size": [1, 1, 1]}, {"shape": "sphere"}]})",
         "property \"primitives\": primitive #1: \"shape\": expected one of"},
        {R"({"type": "MeshRenderer", "primitives": [{"shape": "box", "size": [1, 1]}]})", "primitive #0 (box): \"size\": expected [x, y, z]"},
        {R"({"type": "MeshRenderer", "primitives": [{"shape": "box", "size": [1, 0, 1]}]})", "every side must be above 0"},
        {R"({"type": "MeshRenderer", "primitives": [{"shape": "box", "size": [1, 1, 1], "covered": ["roof"]}]})",
         "primitive #0 (box): \"covered\": expected \"top\", \"bottom\""},
        {R"({"type": "MeshRenderer", "primitives": [{"shape": "box", "size": [1, 1, 1], "covered": "top"}]})", "expected a list of face names"},
        {R"({"type": "MeshRenderer", "primitives": [{"shape": "wedge", "size": [1, 1, 1], "covered": ["top"]}]})",
         "primitive #0 (wedge): unknown key \"covered\""},
        {R"({"type": "MeshRenderer", "primitives": [{"shape": "cylinder", "radius": 1, "height": 1, "colour": [1, 0, 0]}]})",
         "primitive #0 (cylinder): unknown key \"colour\""},
        {R"({"type": "MeshRenderer", "primitives": [{"shape": "box", "size": [1, 1, 1], "color": [255, 0, 0]}]})", "colour channels run from 0 to 1"},
        {R"({"type": "MeshRenderer", "primitives": [{"shape": "box", "size": [1, 1, 1]}], "texture": "../Floor/none"})",
         "property \"texture\": ResourceStore: resource path \"../Floor/none\" leaves the resource root"},
        {R"({"type": "MeshRenderer", "primitives": [{"shape": "box", "size": [1, 1, 1]}], "blend": "Glow"})", "property \"blend\": expected one of"},
        {R"({"type": "MeshRenderer", "primitives": [{"shape": "box", "size": [1, 1, 1]}], "shadows": true})", "unknown property \"shadows\""},
        {R"({"type": "Camera", "cullingMask": ["Floor", "Nowhere"]})", "property \"cullingMask\": not a layer: \"Nowhere\""},
        {R"({"type": "Camera", "nearClip": 10, "farClip": 5})", "needs 0 < nearClip < farClip"},
        {R"({"type": "Camera", "targetTexture": "X"})", "property \"targetSize\": missing"},
        {R"({"type": "Light", "intensity": -1})", "property \"intensity\": must not be negative"},
        {R"({"type": "ParticleSystem", "bursts": [{"time": 1, "count": 5}, {"time": 0.5, "count": 5}]})", "#1: \"time\": bursts must come in time order"},
        {R"({"type": "ParticleSystem", "bursts": [{"time": 0, "count": 5, "cycles": 2}]})", "#0: unknown key \"cycles\""},
        {R"({"type": "ParticleSystem", "startLifetime": [2, 1]})", "property \"startLifetime\": min above max"},
        {R"({"type": "ParticleSystem", "maxParticles": 0})", "property \"maxParticles\": must be 1 to 100000"},
        {R"({"type": "ParticleSystem", "blend": "Opaque"})", "property \"blend\": expected one of"},
        {R"({"type": "ParticleSystem", "colorOverLifetime": [{"time": 0.5}]})", "key #0: \"color\" missing"},
        {R"({"type": "TrailRenderer", "maxPoints": 1})", "property \"maxPoints\": must be 2 to 65536"},
        {R"({"type": "TrailRenderer", "alignment": "Up"})", "property \"alignment\": expected one of"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new name for each entry gives it a template file of its own and puts its number into
        // the error text.
        const std::string name = "Bad" + std::to_string(n++);
        try {
            One(name, c.entry);
            // Reached only if the bad entry was accepted. The failure isn't fatal, so the
            // remaining entries are still tried.
            ADD_FAILURE() << c.entry << " built";
        } catch (const TemplateError& e) {
            const std::string what = e.what();
            // For the first entry this looks for Template "Prefab/T/Bad0": node "Bad0" component
            // #0. The component is always #0 because One() writes a single one.
            EXPECT_NE(what.find("Template \"Prefab/T/" + name + "\": node \"" + name + "\" component #0"), std::string::npos) << what;
            EXPECT_NE(what.find(c.expected), std::string::npos) << what;
        }
    }
}

} // namespace
