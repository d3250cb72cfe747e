#include "GlFixture.h"

#include "engine/graphics/ImageIO.h"
#include "engine/render/NullRenderer.h"
#include "engine/scene/Layers.h"

#include <filesystem>
#include <optional>
#include <unistd.h>

using namespace engine;
using namespace gltest;

namespace {

// Quadrants of 2x2 texels: red, green / blue, white (rows top first), so
// filtering blends colours only near the middle lines.
Image Checker()
{
    Image img;
    img.name = "checker";
    img.width = 4;
    img.height = 4;
    const std::uint8_t quadrant[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const auto& q = quadrant[(y / 2) * 2 + x / 2];
            img.pixels.insert(img.pixels.end(), q, q + 4);
        }
    return img;
}

} // namespace

TEST_F(GlTest, UiQuadsDrawInOrderOverTheSceneAndKeepInsideTheirClipRect)
{
    AddCamera();
    AddBox({0, 0, 5}, {0, 0, 1, 1}, {20, 20, 1});
    UiQuad back = Quad(0, 0, kWidth, kHeight / 2.0f, {1, 0, 0, 1});
    UiQuad front = Quad(0, 0, kWidth, kHeight, {0, 1, 0, 1});
    // Only the middle 32 x 32 pixels of the full-screen green quad are drawn.
    front.clip = {16, 32, 32, 32};
    ui.quads = {back, front};
    Draw();
    EXPECT_PIXEL(0.5f, 0.5f, 0, 255, 0);
    EXPECT_PIXEL(0.1f, 0.2f, 255, 0, 0); // top half, outside the clip: the red quad
    EXPECT_PIXEL(0.1f, 0.8f, 0, 0, 255); // bottom half: the scene
    EXPECT_PIXEL(0.5f, 0.8f, 0, 0, 255);
    // Exact edges: the clip rect covers pixels 16..47 x 32..63.
    auto pixel = [this](int x, int y) { return frame.pixels[static_cast<std::size_t>(y * kWidth + x) * 4 + 1]; };
    EXPECT_EQ(pixel(16, 32), 255);
    EXPECT_EQ(pixel(47, 63), 255);
    EXPECT_EQ(pixel(15, 40), 0);
    EXPECT_EQ(pixel(48, 40), 0);
    EXPECT_EQ(pixel(20, 64), 0);
    EXPECT_EQ(renderer->Stats().uiQuads, 2);
}

TEST_F(GlTest, UiBlendsStraightAlphaAndTints)
{
    Image half;
    half.width = half.height = 1;
    half.pixels = {255, 255, 255, 128};
    ui.quads = {Quad(0, 0, kWidth, kHeight, {1, 0, 0, 1}), Quad(0, 0, kWidth / 2.0f, kHeight, {0, 0, 1, 1}, &half),
                Quad(kWidth / 2.0f, 0, kWidth / 2.0f, kHeight, {0, 1, 0, 0.5f})};
    Draw();
    EXPECT_PIXEL(0.25f, 0.5f, 127, 0, 128);
    EXPECT_PIXEL(0.75f, 0.5f, 127, 128, 0);
}

TEST_F(GlTest, PlainQuadsShareTheDrawCallOfAPictureAndKeepTheirOrder)
{
    const Image checker = Checker();
    ui.quads = {Quad(0, 0, kWidth, kHeight, Color::White(), &checker), Quad(8, 8, 48, 80, {0, 0, 0, 1}),
                Quad(16, 16, 32, 64, Color::White(), &checker), Quad(28, 44, 8, 8, {1, 1, 0, 1})};
    Draw();
    EXPECT_EQ(renderer->Stats().drawCalls, 1);
    EXPECT_PIXEL(0.05f, 0.05f, 255, 0, 0);   // the big picture's red corner
    EXPECT_PIXEL(0.2f, 0.5f, 0, 0, 0);       // the black frame over it
    EXPECT_PIXEL(0.35f, 0.25f, 255, 0, 0);   // the small picture over the frame
    EXPECT_PIXEL(0.5f, 0.5f, 255, 255, 0);   // the yellow square on top
}

TEST_F(GlTest, TexturesMapTopLeftFirstOnUiAndMeshes)
{
    const Image checker = Checker();
    ui.quads = {Quad(0, 0, kWidth, kHeight / 2.0f, Color::White(), &checker)};
    // A box face seen head on: uv (0, 0) is its top-left corner as the camera sees it.
    AddCamera();
    MeshRenderer& box = AddBox({0, -1.45f, 5}, Color::White(), {2.4f, 2.4f, 1});
    box.material.texture = &checker;
    Draw();
    EXPECT_PIXEL(0.2f, 0.1f, 255, 0, 0);
    EXPECT_PIXEL(0.8f, 0.1f, 0, 255, 0);
    EXPECT_PIXEL(0.2f, 0.4f, 0, 0, 255);
    EXPECT_PIXEL(0.8f, 0.4f, 255, 255, 255);
    EXPECT_PIXEL(0.33f, 0.66f, 255, 0, 0);
    EXPECT_PIXEL(0.67f, 0.66f, 0, 255, 0);
    EXPECT_PIXEL(0.33f, 0.89f, 0, 0, 255);
    EXPECT_PIXEL(0.67f, 0.89f, 255, 255, 255);
}

TEST_F(GlTest, PicturesUploadOnceAndAgainWhenTheirVersionChanges)
{
    Image img = Checker();
    ui.quads = {Quad(0, 0, kWidth, kHeight, Color::White(), &img)};
    Draw();
    EXPECT_EQ(renderer->Stats().textureUploads, 1);
    EXPECT_PIXEL(0.1f, 0.1f, 255, 0, 0);

    img.pixels[0] = 0; // changed but not announced: the GPU copy stays
    Draw();
    EXPECT_EQ(renderer->Stats().textureUploads, 0);
    EXPECT_PIXEL(0.1f, 0.1f, 255, 0, 0);

    ++img.version;
    Draw();
    EXPECT_EQ(renderer->Stats().textureUploads, 1);
    EXPECT_PIXEL(0.1f, 0.1f, 0, 0, 0);
}

TEST_F(GlTest, CameraDrawsIntoAPictureTheUiShowsUpright)
{
    // The model camera sees a green box above a red one on its own layer; the
    // main camera sees neither. The picture appears in the UI the right way up.
    Image target;
    target.name = "car model view";
    target.width = 32;
    target.height = 32;
    Camera& model = AddCamera({0, 0, 0}, "model camera");
    model.targetTexture = &target;
    model.cullingMask = Layers::Mask(Layers::CarModel);
    model.backgroundColor = {0, 0, 0, 0};
    AddBox({0, 1.5f, 5}, {0, 1, 0, 1}, {3, 3, 1}, Layers::CarModel);
    AddBox({0, -1.5f, 5}, {1, 0, 0, 1}, {3, 3, 1}, Layers::CarModel);
    Camera& main = AddCamera({0, 0, 0}, "main camera");
    main.cullingMask = Layers::Mask(Layers::Default);
    main.backgroundColor = {0, 0, 1, 1};
    main.depth = 1;

    ui.quads = {Quad(0, 0, kWidth, kWidth, Color::White(), &target)};
    // Before the model camera has drawn anything the picture shows nothing.
    model.SetEnabled(false);
    Draw();
    EXPECT_PIXEL(0.5f, 0.2f, 0, 0, 255);
    model.SetEnabled(true);
    Draw();
    EXPECT_PIXEL(0.5f, 0.2f, 0, 255, 0);
    EXPECT_PIXEL(0.5f, 0.45f, 255, 0, 0);
    // The picture's clear background lets the screen show through around the boxes.
    EXPECT_PIXEL(0.02f, 0.02f, 0, 0, 255);
    EXPECT_PIXEL(0.5f, 0.9f, 0, 0, 255);
    EXPECT_TRUE(target.pixels.empty());
}

TEST_F(GlTest, ScreenshotWritesAnOpaquePngOfTheDrawableSize)
{
    AddCamera();
    AddBox({0, 0, 5}, {1, 0, 0, 1});
    // A half-transparent quad leaves alpha below 1 in the framebuffer; the file is opaque anyway.
    ui.quads = {Quad(0, 0, 8, 8, {0, 1, 0, 0.5f})};
    renderer->Render(GetScene(), ui, kWidth, kHeight);
    const auto file = std::filesystem::temp_directory_path() / ("dg-gl-screenshot-test-" + std::to_string(getpid()) + ".png");
    std::filesystem::remove(file);
    renderer->Screenshot(file);
    const Image shot = LoadImageFile(file);
    std::filesystem::remove(file);
    ASSERT_EQ(shot.width, kWidth);
    ASSERT_EQ(shot.height, kHeight);
    auto px = [&shot](int x, int y) { return &shot.pixels[static_cast<std::size_t>(y * shot.width + x) * 4]; };
    const std::uint8_t* center = px(kWidth / 2, kHeight / 2);
    EXPECT_EQ(center[0], 255);
    EXPECT_EQ(center[1], 0);
    EXPECT_EQ(center[3], 255);
    // Row 0 is the top of the screen, where the UI quad is.
    EXPECT_GT(px(2, 2)[1], 100);
    EXPECT_EQ(px(2, 2)[3], 255);
    EXPECT_EQ(px(2, kHeight - 3)[1], 0);
}

TEST(NullRenderer, DrawsNothingAndRefusesScreenshotsClearly)
{
    NullRenderer r;
    UiDrawList list;
    list.quads.resize(3);
    engine::Scene scene;
    r.Render(scene, list, 100, 100);
    EXPECT_EQ(r.Stats().drawCalls, 0);
    try {
        r.Screenshot("shot.png");
        FAIL() << "no exception";
    } catch (const RenderError& e) {
        EXPECT_NE(std::string(e.what()).find("NullRenderer::Screenshot(): cannot write shot.png"), std::string::npos) << e.what();
    }
}

TEST_F(GlTest, APictureMadeWhereAFreedOneLivedIsDrawnAsItself)
{
    // Same address, same version: only the picture's id tells them apart.
    std::optional<Image> picture;
    picture.emplace(1, 1, std::vector<std::uint8_t>{255, 0, 0, 255});
    ui.quads = {Quad(0, 0, kWidth, kHeight, Color::White(), &*picture), Quad(4, 4, 8, 8, {0, 1, 0, 1}, &*picture)};
    Draw();
    EXPECT_PIXEL(0.5f, 0.5f, 255, 0, 0);
    picture.reset();
    picture.emplace(1, 1, std::vector<std::uint8_t>{0, 0, 255, 255});
    Draw();
    EXPECT_PIXEL(0.5f, 0.5f, 0, 0, 255);
}
