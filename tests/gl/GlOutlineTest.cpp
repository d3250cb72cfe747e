// Outlines: a rim round a mesh that leaves the mesh's own pixels alone.

#include "GlFixture.h"

using namespace engine;
using namespace gltest;

class GlOutlineTest : public GlTest {};

// An outlined mesh keeps its own pixels and gets a dark line next to it,
// then its outline colour, then whatever lies behind.
TEST_F(GlOutlineTest, OutlineRingsTheMeshInADarkLineThenItsColour)
{
    Camera& cam = AddCamera();
    cam.projection = Projection::Orthographic;
    cam.orthographicSize = 5; // 9.6 px a unit over 96 rows
    MeshRenderer& box = AddBox({0, 0, 10}, {1, 0, 0, 1});
    box.material.outline = {1, 1, 1, 1};
    box.material.outlineWidth = 0.5f;
    // A floor drawn after the box, behind it, must not wipe the rim.
    AddBox({0, 0, 20}, {0, 0, 1, 1}, {40, 40, 1});
    Draw();
    const float halfWidth = 5.0f * kWidth / kHeight;
    auto fx = [&](float x) { return (x + halfWidth) / (2 * halfWidth); };
    EXPECT_PIXEL(fx(0.0f), 0.5f, 255, 0, 0);
    EXPECT_PIXEL(fx(0.8f), 0.5f, 255, 0, 0);
    const Rgba line = At(fx(1.1f), 0.5f);
    EXPECT_LT(line.r + line.g + line.b, 3 * 60) << ToString(line);
    EXPECT_PIXEL(fx(1.4f), 0.5f, 255, 255, 255);
    EXPECT_PIXEL(fx(2.3f), 0.5f, 0, 0, 255);

    box.material.outline.a = 0;
    Draw();
    EXPECT_PIXEL(fx(1.4f), 0.5f, 0, 0, 255);
}
