// A camera's backdrop: a sky from its bottom colour to its top colour up the
// view, tiles far below that drift slower than the camera, and everything
// the camera draws in front of it.

#include "GlFixture.h"

#include "engine/render/Camera.h"

using namespace engine;
using namespace gltest;

namespace {

int To255(float v) { return static_cast<int>(v * 255.0f + 0.5f); }

// The sky as the backdrop is meant to paint it, fy from the top of the frame.
Rgba Sky(const CameraBackdrop& b, float fy)
{
    const float up = 1.0f - fy;
    return {To255(b.bottom.r + (b.top.r - b.bottom.r) * up), To255(b.bottom.g + (b.top.g - b.bottom.g) * up),
            To255(b.bottom.b + (b.top.b - b.bottom.b) * up), 255};
}

CameraBackdrop Backdrop(Color tiles)
{
    CameraBackdrop b;
    b.enabled = true;
    b.top = {0.1f, 0.2f, 0.8f, 1};
    b.bottom = {0.9f, 0.7f, 0.3f, 1};
    b.tiles = tiles;
    b.tileSize = 1.5f;
    return b;
}

int Differences(const Image& a, const Image& b)
{
    int n = 0;
    for (std::size_t i = 0; i < a.pixels.size(); i += 4)
        n += a.pixels[i] != b.pixels[i] || a.pixels[i + 1] != b.pixels[i + 1] || a.pixels[i + 2] != b.pixels[i + 2];
    return n;
}

} // namespace

class GlBackdropTest : public GlTest {};

TEST_F(GlBackdropTest, SkyRunsFromBottomToTopAndTheSceneDrawsInFrontOfIt)
{
    Camera& cam = AddCamera();
    cam.projection = Projection::Orthographic;
    cam.backdrop = Backdrop({0, 0, 0, 0});
    // A red box over the middle of the left half, beyond the backdrop's clear.
    AddBox({-2, 0, 10}, {1, 0, 0, 1}, {3, 2, 1});
    Draw();
    for (float fy : {0.02f, 0.25f, 0.75f, 0.98f}) {
        const Rgba want = Sky(cam.backdrop, fy);
        EXPECT_TRUE(Near(At(0.9f, fy), want, 4)) << "at " << fy << ": " << ToString(At(0.9f, fy)) << " want " << ToString(want);
    }
    EXPECT_PIXEL(0.2f, 0.5f, 255, 0, 0);

    cam.backdrop.enabled = false;
    cam.backgroundColor = {0, 1, 0, 1};
    Draw();
    EXPECT_PIXEL(0.9f, 0.02f, 0, 255, 0);
}

TEST_F(GlBackdropTest, TilesShowBelowFadeAboveAndDriftWithTheParallax)
{
    Camera& cam = AddCamera();
    cam.projection = Projection::Orthographic;
    cam.backdrop = Backdrop({1, 1, 1, 1});
    Draw();
    // Near the bottom some pixels are tile (far from the sky) and some sky;
    // at the very top the tiles have faded out.
    int tile = 0, sky = 0;
    for (int x = 0; x < kWidth; ++x) {
        const Rgba c = At(static_cast<float>(x) / (kWidth - 1), 0.97f);
        (Near(c, Sky(cam.backdrop, 0.97f), 8) ? sky : tile) += 1;
    }
    EXPECT_GT(tile, 0);
    EXPECT_GT(sky, 0);
    for (int x = 0; x < kWidth; x += 7)
        EXPECT_TRUE(Near(At(static_cast<float>(x) / (kWidth - 1), 0.0f), Sky(cam.backdrop, 0.0f), 6));

    struct Case {
        float parallax;
        bool moves;
    };
    for (const Case& c : {Case{0.0f, false}, Case{0.3f, true}, Case{1.0f, true}}) {
        cam.backdrop.parallax = c.parallax;
        cam.GetNode().SetLocalPosition({0, 0, 0});
        Draw();
        const Image before = frame;
        cam.GetNode().SetLocalPosition({0.5f, 0.25f, 0});
        Draw();
        EXPECT_EQ(Differences(before, frame) > 0, c.moves) << "parallax " << c.parallax;
    }
}
