#include "GlFixture.h"

#include "engine/render/Light.h"
#include "engine/scene/Layers.h"

using namespace engine;
using namespace gltest;

namespace {

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kGreen{0, 1, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};

} // namespace

TEST_F(GlTest, BoxInFrontOfTheCameraIsDrawnWithBackFacesCulled)
{
    AddCamera();
    AddBox({0, 0, 5}, kRed);
    Draw();
    EXPECT_PIXEL(0.5f, 0.5f, 255, 0, 0);
    EXPECT_PIXEL(0.02f, 0.02f, 0, 0, 0);
    EXPECT_EQ(renderer->Stats().meshes, 1);
    EXPECT_EQ(renderer->Stats().triangles, 12);

    // From inside a box only its back faces face the camera: culled, so the red box shows through.
    AddBox({0, 0, 0}, kGreen, {4, 4, 4});
    Draw();
    EXPECT_PIXEL(0.5f, 0.5f, 255, 0, 0);
    EXPECT_PIXEL(0.02f, 0.02f, 0, 0, 0);
}

TEST_F(GlTest, OneSidedPlaneShowsOnlyItsFront)
{
    // A floor plane faces up: seen from above it is drawn, from below only when double-sided.
    struct Case {
        float cameraY;
        float pitch; // looking down (90) or up (-90)
        bool doubleSided;
        bool visible;
    };
    const Case cases[] = {{5, 90, false, true}, {-5, -90, false, false}, {-5, -90, true, true}};
    for (const Case& c : cases) {
        Fresh();
        Camera& cam = AddCamera({0, c.cameraY, 0});
        cam.GetNode().SetLocalEulerAngles({c.pitch, 0, 0});
        Node& floor = GetScene().CreateNode("floor");
        Material m;
        m.color = kGreen;
        m.lit = false;
        m.doubleSided = c.doubleSided;
        floor.AddComponent<MeshRenderer>(std::make_shared<Mesh>(MeshBuilder::Plane(20, 20)), m);
        Draw();
        SCOPED_TRACE("camera y " + std::to_string(c.cameraY) + (c.doubleSided ? ", double-sided" : ""));
        const int g = c.visible ? 255 : 0;
        EXPECT_PIXEL(0.5f, 0.5f, 0, g, 0);
    }
}

TEST_F(GlTest, CullingMaskInactiveNodesAndDisabledRenderersHideDrawables)
{
    Camera& cam = AddCamera();
    cam.cullingMask = Layers::Everything & ~Layers::Mask(Layers::Floor);
    AddBox({-2, 2, 8}, kRed);                           // top left: drawn
    AddBox({2, 2, 8}, kGreen, {2, 2, 2}, Layers::Floor); // top right: layer not in the mask
    AddBox({-2, -2, 8}, kBlue).GetNode().SetActive(false);
    AddBox({2, -2, 8}, kBlue).SetEnabled(false);
    Draw();
    EXPECT_PIXEL(0.3f, 0.4f, 255, 0, 0);
    EXPECT_PIXEL(0.7f, 0.4f, 0, 0, 0);
    EXPECT_PIXEL(0.3f, 0.6f, 0, 0, 0);
    EXPECT_PIXEL(0.7f, 0.6f, 0, 0, 0);
    EXPECT_EQ(renderer->Stats().meshes, 1);
}

TEST_F(GlTest, CamerasDrawByDepthAndClearAsTold)
{
    // The world camera (depth 0) draws a red box on the default layer; the
    // overlay camera (depth 1, depth-only clear) adds a green box on its own
    // layer over the top half. Made in the opposite order to prove the sort.
    Camera& overlay = AddCamera({0, 0, 0}, "overlay");
    overlay.depth = 1;
    overlay.clearFlags = CameraClear::DepthOnly;
    overlay.cullingMask = Layers::Mask(Layers::CarModel);
    Camera& main = AddCamera({0, 0, 0}, "main");
    main.cullingMask = Layers::Mask(Layers::Default);
    main.backgroundColor = kBlue;
    AddBox({0, 0, 5}, kRed, {20, 20, 1});
    // Farther than the red wall: only drawn because the overlay starts with fresh depth.
    AddBox({0, 3, 8}, kGreen, {20, 4, 1}, Layers::CarModel);
    Draw();
    EXPECT_PIXEL(0.5f, 0.3f, 0, 255, 0);
    EXPECT_PIXEL(0.5f, 0.7f, 255, 0, 0);

    // With a solid clear the overlay wipes what the world camera drew.
    overlay.clearFlags = CameraClear::SolidColor;
    Draw();
    EXPECT_PIXEL(0.5f, 0.7f, 0, 0, 0);
    EXPECT_EQ(renderer->Stats().cameras, 2);
}

TEST_F(GlTest, ViewportRectLimitsDrawingAndClearing)
{
    Camera& left = AddCamera();
    left.rect = {0, 0, 0.5f, 1};
    left.backgroundColor = kBlue;
    Camera& right = AddCamera();
    right.rect = {0.5f, 0, 0.5f, 1};
    right.backgroundColor = kGreen;
    right.depth = 1;
    Draw();
    EXPECT_PIXEL(0.25f, 0.5f, 0, 0, 255);
    EXPECT_PIXEL(0.75f, 0.5f, 0, 255, 0);
}

TEST_F(GlTest, NearerSurfacesHideFartherOnesWhateverTheOrder)
{
    AddCamera();
    AddBox({0, 0, 5}, kRed, {1, 1, 1});
    AddBox({0, 0, 10}, kGreen, {20, 20, 1});
    Draw();
    EXPECT_PIXEL(0.5f, 0.5f, 255, 0, 0);
    EXPECT_PIXEL(0.1f, 0.1f, 0, 255, 0);
}

TEST_F(GlTest, OrthographicCameraKeepsSizeAtAnyDistance)
{
    // Orthographic size 4 shows 8 units of height; a box 4 tall fills the middle half.
    Camera& cam = AddCamera();
    cam.projection = Projection::Orthographic;
    cam.orthographicSize = 4;
    MeshRenderer& box = AddBox({0, 0, 5}, kRed, {4, 4, 1});
    for (float z : {5.0f, 50.0f}) {
        box.GetNode().SetLocalPosition({0, 0, z});
        Draw();
        SCOPED_TRACE("box at z " + std::to_string(z));
        EXPECT_PIXEL(0.5f, 0.27f, 255, 0, 0);
        EXPECT_PIXEL(0.5f, 0.73f, 255, 0, 0);
        EXPECT_PIXEL(0.5f, 0.22f, 0, 0, 0);
        EXPECT_PIXEL(0.5f, 0.78f, 0, 0, 0);
    }
    // The same box in perspective shrinks with distance.
    cam.projection = Projection::Perspective;
    Draw();
    EXPECT_PIXEL(0.5f, 0.27f, 0, 0, 0);
    EXPECT_PIXEL(0.5f, 0.5f, 255, 0, 0);
}

TEST_F(GlTest, DirectionalLightShadesLitSurfaces)
{
    AddCamera();
    Node& sun = GetScene().CreateNode("sun");
    Light& light = sun.AddComponent<Light>();
    light.ambient = {0.2f, 0.2f, 0.2f, 1};
    MeshRenderer& box = AddBox({0, 0, 5}, {1, 1, 1, 1});
    box.material.lit = true;
    struct Case {
        Vec3 sunEuler; // the sun shines along its forward
        int expected;
    };
    // Shining along +Z onto the face that looks at the camera (-Z): ambient + full light.
    // Shining along -Z, from behind the box: ambient only. At 60 degrees: ambient + half.
    const Case cases[] = {{{0, 0, 0}, 255}, {{0, 180, 0}, 51}, {{0, 60, 0}, 0}};
    for (const Case& c : cases) {
        sun.SetLocalEulerAngles(c.sunEuler);
        Draw();
        SCOPED_TRACE("sun " + std::to_string(c.sunEuler.y));
        const int want = c.expected ? c.expected : static_cast<int>(0.2f * 255 + 0.5f * 255 + 0.5f);
        EXPECT_PIXEL(0.5f, 0.5f, want, want, want);
    }
}

TEST_F(GlTest, TransparentSurfacesBlendOverWhatIsBehind)
{
    AddCamera();
    AddBox({0, 0, 10}, kRed, {20, 20, 1});
    MeshRenderer& glass = AddBox({0, 0, 5}, {0, 0, 1, 0.5f}, {2, 2, 0.1f});
    glass.material.blend = BlendMode::Transparent;
    MeshRenderer& glow = AddBox({0, 1.6f, 5}, {0, 1, 0, 0.5f}, {1, 1, 0.1f});
    glow.material.blend = BlendMode::Additive;
    Draw();
    EXPECT_PIXEL(0.5f, 0.5f, 128, 0, 128);
    // Additive adds colour times alpha and keeps what is behind.
    EXPECT_PIXEL(0.5f, 0.22f, 255, 128, 0);
    EXPECT_PIXEL(0.1f, 0.5f, 255, 0, 0);
}

TEST_F(GlTest, WorldToViewportPointMatchesWhatIsDrawn)
{
    Camera& cam = AddCamera({1, 2, -3});
    cam.GetNode().SetLocalEulerAngles({10, 20, 0});
    const float aspect = static_cast<float>(kWidth) / kHeight;
    const Vec3 target = cam.GetNode().Position() + Quat::Euler(10, 20, 0) * Vec3{1.5f, -1, 8};
    const Vec3 v = cam.WorldToViewportPoint(target, aspect);
    EXPECT_NEAR(v.z, 8, 1e-4f);
    AddBox(target, kRed, {0.3f, 0.3f, 0.3f}).GetNode().SetLocalRotation(Quat::Euler(10, 20, 0));
    Draw();
    // Viewport y runs up, the picture's rows run down.
    EXPECT_PIXEL(v.x, 1 - v.y, 255, 0, 0);
    EXPECT_PIXEL(v.x, v.y, 0, 0, 0);
}
