/*
 * Gives GL tests a world to fill, a renderer to draw it and a way to judge the pixels. A test adds
 * cameras and boxes to the scene and quads to ui, then calls Draw, which renders both and reads
 * the result back into frame; At and EXPECT_PIXEL look only at that copy, so a change to the scene
 * shows after another Draw. Fresh replaces the world and renderer but leaves ui and frame as they
 * were.
 */
#pragma once
// One offscreen GL context for the whole GL test program (making one costs
// a few hundred milliseconds) and a fresh renderer and World per test, so
// no GL state or cached copies leak from one test into the next.

#include "engine/graphics/Image.h"
#include "engine/graphics/UiDrawList.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace gltest {

inline constexpr int kWidth = 64;
inline constexpr int kHeight = 96;

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

inline engine::HeadlessPlatform& SharedPlatform()
{
    static std::unique_ptr<engine::HeadlessPlatform> platform = [] {
        engine::HeadlessPlatformDef def;
        def.offscreenGl = true;
        def.width = kWidth;
        def.height = kHeight;
        return std::make_unique<engine::HeadlessPlatform>(def);
    }();
    return *platform;
}

// Colours as the picture stores them: 0..255.
inline bool Near(Rgba got, Rgba want, int tolerance = 3)
{
    // The tolerance is inclusive and alpha is not compared: for a wanted 128 with the default 3,
    // 125 to 131 pass.
    auto close = [tolerance](int a, int b) { return a - b <= tolerance && b - a <= tolerance; };
    return close(got.r, want.r) && close(got.g, want.g) && close(got.b, want.b);
}

inline std::string ToString(Rgba c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " + std::to_string(c.a) + ")";
}

class GlTest : public ::testing::Test {
protected:
    void SetUp() override { Fresh(); }
    // Starts again from an empty World and a new renderer (for tables of cases).
    void Fresh()
    {
        // SetUp's call finds no renderer yet; later calls check the outgoing one, whose error
        // count would otherwise be lost with it.
        if (renderer) {
            EXPECT_EQ(renderer->Stats().glErrors, 0);
        }
        renderer.reset();
        world.reset();
        // Called for its effect: the first call makes the GL context, which must exist before the
        // GlRenderer below.
        SharedPlatform();
        engine::WorldDef def;
        def.resourceRoot = DG_RES_DIR;
        def.seed = 7;
        world = std::make_unique<engine::World>(std::move(def));
        renderer = std::make_unique<engine::GlRenderer>();
    }
    void TearDown() override
    {
        // Reads the renderer without a null check, so a test that resets it must make another
        // before it ends.
        EXPECT_EQ(renderer->Stats().glErrors, 0);
        renderer.reset();
        world.reset();
    }

    engine::Scene& GetScene() { return world->GetScene(); }

    // A camera at position looking along +Z, clearing to black.
    engine::Camera& AddCamera(engine::Vec3 position = {0, 0, 0}, const char* name = "camera")
    {
        engine::Node& node = GetScene().CreateNode(name);
        node.SetLocalPosition(position);
        auto& cam = node.AddComponent<engine::Camera>();
        cam.backgroundColor = engine::Color::Black();
        return cam;
    }

    engine::MeshRenderer& AddBox(engine::Vec3 position, engine::Color color, engine::Vec3 size = {2, 2, 2}, int layer = 0)
    {
        engine::Node& node = GetScene().CreateNode("box");
        node.SetLocalPosition(position);
        node.SetLayer(layer);
        engine::Material m;
        m.color = color;
        // Unlit, so the box shows its material colour without a light in the scene.
        m.lit = false;
        return node.AddComponent<engine::MeshRenderer>(std::make_shared<engine::Mesh>(engine::MeshBuilder::Box(size)), m);
    }

    void Draw() { Draw(ui); }
    void Draw(const engine::UiDrawList& list)
    {
        renderer->Render(GetScene(), list, kWidth, kHeight);
        renderer->ReadPixels(frame);
    }

    // Pixel at fractions of the frame, origin top-left.
    Rgba At(float fx, float fy) const
    {
        // 0 is the first pixel and 1 the last, rounded to the nearest: 0.5 gives x = int(31.5 +
        // 0.5) = 32 and y = int(47.5 + 0.5) = 48. Fractions must stay within 0 to 1 to index
        // inside the frame.
        const int x = static_cast<int>(fx * (kWidth - 1) + 0.5f);
        const int y = static_cast<int>(fy * (kHeight - 1) + 0.5f);
        const std::uint8_t* p = &frame.pixels[static_cast<std::size_t>(y * frame.width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    static engine::UiQuad Quad(float x, float y, float w, float h, engine::Color color, const engine::Image* image = nullptr)
    {
        engine::UiQuad q;
        // Only the pointer is kept, so the image must outlive the draws that use the quad; null
        // makes a plain coloured quad.
        q.image = image;
        q.corners[0] = {x, y};
        q.corners[1] = {x + w, y};
        q.corners[2] = {x + w, y + h};
        q.corners[3] = {x, y + h};
        q.uv[0] = {0, 0};
        q.uv[1] = {1, 0};
        q.uv[2] = {1, 1};
        q.uv[3] = {0, 1};
        q.color = color;
        return q;
    }

    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::GlRenderer> renderer;
    engine::UiDrawList ui;
    engine::Image frame;
};

// Works only inside a GlTest member, as it calls At. Three numbers after the position are enough,
// since alpha defaults to 0 and Near skips it.
#define EXPECT_PIXEL(fx, fy, ...)                                                                                  \
    do {                                                                                                           \
        const ::gltest::Rgba got_ = At(fx, fy);                                                                    \
        const ::gltest::Rgba want_{__VA_ARGS__};                                                                   \
        EXPECT_TRUE(::gltest::Near(got_, want_)) << "at (" << (fx) << ", " << (fy) << "): got " << ::gltest::ToString(got_) \
                                                 << ", want " << ::gltest::ToString(want_);                        \
    } while (0)

} // namespace gltest
