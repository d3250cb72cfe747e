// What the renderer leaves out or simplifies to save pixels and draw calls
// (culling, shader variants, the UI's sampling and blending) must not change
// what ends up on screen.

#include "GlFixture.h"

#include "engine/render/Light.h"

using namespace engine;
using namespace gltest;

namespace {

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kGreen{0, 1, 0, 1};

Image Solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    Image img;
    img.width = w;
    img.height = h;
    img.pixels.resize(static_cast<std::size_t>(w * h) * 4);
    for (std::size_t i = 0; i < img.pixels.size(); i += 4) {
        img.pixels[i] = r;
        img.pixels[i + 1] = g;
        img.pixels[i + 2] = b;
        img.pixels[i + 3] = a;
    }
    return img;
}

} // namespace

TEST_F(GlTest, MeshesWhollyOutsideTheViewAreCulledAndOnesCrossingItAreDrawn)
{
    struct Case {
        const char* what;
        Vec3 position;
        Vec3 size;
        bool drawn;
    };
    // The camera sits at the origin looking along +Z with a 60 degree view.
    const Case cases[] = {
        {"in front", {0, 0, 5}, {2, 2, 2}, true},
        {"behind the camera", {0, 0, -5}, {2, 2, 2}, false},
        {"far to the right", {40, 0, 5}, {2, 2, 2}, false},
        {"beyond the far plane", {0, 0, 2000}, {2, 2, 2}, false},
        {"half in at the left edge", {-3, 0, 5}, {2, 2, 2}, true},
        // Every corner is outside the view, but on different sides of it.
        {"a wall wider than the view", {0, 0, 5}, {200, 200, 1}, true},
    };
    for (const Case& c : cases) {
        Fresh();
        AddCamera();
        AddBox(c.position, kRed, c.size);
        Draw();
        SCOPED_TRACE(c.what);
        EXPECT_EQ(renderer->Stats().meshes, c.drawn ? 1 : 0);
        EXPECT_EQ(renderer->Stats().culled, c.drawn ? 0 : 1);
    }
    // The wall's pixels, and the box at the edge: drawn where they are.
    Fresh();
    AddCamera();
    AddBox({0, 0, 5}, kGreen, {200, 200, 1});
    Draw();
    EXPECT_PIXEL(0.02f, 0.02f, 0, 255, 0);
    EXPECT_PIXEL(0.98f, 0.98f, 0, 255, 0);
}

TEST_F(GlTest, LitDoubleSidedSurfacesAreLitOnEachFaceFromItsOwnSide)
{
    struct Case {
        float cameraY, cameraPitch;
        float sunPitch; // 90 shines straight down, -90 straight up
        bool fullLight;
    };
    // A floor plane facing up, seen from above and from below, with the sun
    // above or below it: a face is lit only by a sun on its own side.
    const Case cases[] = {{5, 90, 90, true}, {5, 90, -90, false}, {-5, -90, 90, false}, {-5, -90, -90, true}};
    for (const Case& c : cases) {
        Fresh();
        Camera& cam = AddCamera({0, c.cameraY, 0});
        cam.GetNode().SetLocalEulerAngles({c.cameraPitch, 0, 0});
        Node& sun = GetScene().CreateNode("sun");
        sun.SetLocalEulerAngles({c.sunPitch, 0, 0});
        sun.AddComponent<Light>().ambient = {0.2f, 0.2f, 0.2f, 1};
        Material m;
        m.color = Color::White();
        m.doubleSided = true;
        GetScene().CreateNode("floor").AddComponent<MeshRenderer>(std::make_shared<Mesh>(MeshBuilder::Plane(20, 20)), m);
        Draw();
        SCOPED_TRACE("camera y " + std::to_string(c.cameraY) + ", sun pitch " + std::to_string(c.sunPitch));
        const int want = c.fullLight ? 255 : 51;
        EXPECT_PIXEL(0.5f, 0.5f, want, want, want);
    }
}

TEST_F(GlTest, MaterialsWithAndWithoutAPictureBlendAlike)
{
    const Image white = Solid(1, 1, 255, 255, 255, 255);
    struct Case {
        BlendMode blend;
        Rgba expected; // a half-alpha blue over red
    };
    const Case cases[] = {{BlendMode::Opaque, {0, 0, 255}}, {BlendMode::Transparent, {128, 0, 128}}, {BlendMode::Additive, {255, 0, 128}}};
    for (const Case& c : cases)
        for (const bool pictured : {false, true}) {
            Fresh();
            AddCamera();
            AddBox({0, 0, 10}, kRed, {20, 20, 1});
            MeshRenderer& front = AddBox({0, 0, 5}, {0, 0, 1, 0.5f}, {2, 2, 0.1f});
            front.material.blend = c.blend;
            if (pictured) front.material.texture = &white;
            Draw();
            SCOPED_TRACE(std::string("blend ") + std::to_string(static_cast<int>(c.blend)) + (pictured ? ", with a picture" : ""));
            EXPECT_TRUE(Near(At(0.5f, 0.5f), c.expected)) << ToString(At(0.5f, 0.5f));
        }
}

TEST_F(GlTest, UiSamplesMipLevelsOnlyForPicturesDrawnWellUnderTheirSize)
{
    // One-texel black and white columns: at their own size they stay crisp;
    // drawn at a fifth of it they must average to grey, not alias.
    Image stripes = Solid(64, 64, 0, 0, 0, 255);
    for (std::size_t i = 0; i < stripes.pixels.size(); i += 8) stripes.pixels[i + 4] = stripes.pixels[i + 5] = stripes.pixels[i + 6] = 255;
    ui.quads = {Quad(0, 0, 64, 64, Color::White(), &stripes), Quad(0, 64, 13, 13, Color::White(), &stripes)};
    Draw();
    const auto column = [&](int x, int y) { return frame.pixels[static_cast<std::size_t>(y * frame.width + x) * 4]; };
    EXPECT_EQ(column(10, 10), 0);
    EXPECT_EQ(column(11, 10), 255);
    for (int x = 1; x < 12; ++x) EXPECT_NEAR(column(x, 70), 128, 24) << "column " << x;
}

TEST_F(GlTest, UiOpaqueRunsCoverAndSeeThroughPixelsStillBlend)
{
    // Left half opaque blue, right half clear: only the left covers the red.
    Image halfClear = Solid(4, 1, 0, 0, 255, 255);
    for (int x = 2; x < 4; ++x) halfClear.pixels[static_cast<std::size_t>(x) * 4 + 3] = 0;
    const Image opaqueGreen = Solid(2, 2, 0, 255, 0, 255);
    ui.quads = {Quad(0, 0, kWidth, kHeight, kRed), Quad(0, 0, kWidth, kHeight / 3.0f, Color::White(), &halfClear),
                // An opaque picture under a see-through tint blends.
                Quad(0, kHeight / 3.0f, kWidth, kHeight / 3.0f, {1, 1, 1, 0.5f}, &opaqueGreen),
                // And at full opacity it covers.
                Quad(0, 2 * kHeight / 3.0f, kWidth / 2.0f, kHeight / 3.0f, Color::White(), &opaqueGreen),
                // A quad of no opacity leaves everything as it was.
                Quad(0, 0, kWidth, kHeight, {0, 0, 0, 0})};
    Draw();
    EXPECT_PIXEL(0.1f, 0.15f, 0, 0, 255);
    EXPECT_PIXEL(0.9f, 0.15f, 255, 0, 0);
    EXPECT_PIXEL(0.5f, 0.5f, 128, 128, 0);
    EXPECT_PIXEL(0.25f, 0.85f, 0, 255, 0);
    EXPECT_PIXEL(0.75f, 0.85f, 255, 0, 0);
    EXPECT_EQ(renderer->Stats().uiQuads, 5);
}

TEST_F(GlTest, UiPicturesShareOneTextureAndKeepTheirOwnEdges)
{
    // Three small pictures one after another go out in one draw call, and
    // each, stretched large, shows only its own pixels up to its edges.
    const Image red = Solid(2, 2, 255, 0, 0, 255);
    const Image green = Solid(3, 1, 0, 255, 0, 255);
    Image blueHalf = Solid(2, 2, 0, 0, 255, 255);
    blueHalf.pixels[3] = blueHalf.pixels[11] = 0; // left column clear
    ui.quads = {Quad(0, 0, kWidth, kHeight, {1, 1, 1, 1}, &green), Quad(0, 0, kWidth / 2.0f, kHeight / 2.0f, Color::White(), &red),
                Quad(kWidth / 2.0f, 0, kWidth / 2.0f, kHeight / 2.0f, Color::White(), &blueHalf)};
    Draw();
    EXPECT_EQ(renderer->Stats().drawCalls, 1);
    EXPECT_PIXEL(0.01f, 0.01f, 255, 0, 0);
    EXPECT_PIXEL(0.49f, 0.49f, 255, 0, 0);
    EXPECT_PIXEL(0.99f, 0.01f, 0, 0, 255);
    EXPECT_PIXEL(0.99f, 0.49f, 0, 0, 255);
    EXPECT_PIXEL(0.51f, 0.25f, 0, 255, 0); // the clear column shows the green under it
    EXPECT_PIXEL(0.01f, 0.99f, 0, 255, 0);
    EXPECT_PIXEL(0.99f, 0.99f, 0, 255, 0);

    // A picture that changes is drawn as it is now.
    Image changing = Solid(2, 2, 255, 255, 0, 255);
    ui.quads = {Quad(0, 0, kWidth, kHeight, Color::White(), &changing)};
    Draw();
    EXPECT_PIXEL(0.5f, 0.5f, 255, 255, 0);
    changing.pixels = Solid(2, 2, 0, 255, 255, 255).pixels;
    ++changing.version;
    Draw();
    EXPECT_PIXEL(0.5f, 0.5f, 0, 255, 255);
    EXPECT_EQ(renderer->Stats().textureUploads, 1);
}
