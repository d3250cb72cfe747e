// A picture read from a file keeps its pixels on the CPU only until the GPU
// has them; a renderer that starts over (a lost GL context rebuilt) reads
// them back from the file. Every frame must be, pixel for pixel, the frame
// drawn from a picture that never let its pixels go.

#include "GlFixture.h"

#include "engine/graphics/ImageIO.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>

using namespace engine;
using namespace gltest;

namespace {

// Opaque noise with a see-through band, so blending and opacity both count.
Image Noise(int w, int h)
{
    Image img;
    img.name = "noise";
    img.width = w;
    img.height = h;
    img.pixels.resize(static_cast<std::size_t>(w) * h * 4);
    std::mt19937 rng(11);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &img.pixels[(static_cast<std::size_t>(y) * w + x) * 4];
            for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(rng() % 256);
            p[3] = y >= h / 2 && y < h / 2 + 4 ? static_cast<std::uint8_t>(rng() % 200) : 255;
        }
    return img;
}

class PicturesFromFiles : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        folder = std::filesystem::temp_directory_path() / ("dg-gl-pictures-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        SavePng(Noise(40, 48), folder / "noise.png");
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        GlTest::TearDown();
    }
    // Drawn 1:1 (from the UI atlas) and shrunk to a quarter (from its own
    // texture, with mip levels), over a camera's clear colour.
    UiDrawList Layout(const Image& picture) const
    {
        UiDrawList list;
        list.quads.push_back(Quad(2, 2, 40, 48, Color::White(), &picture));
        list.quads.push_back(Quad(44, 60, 10, 12, Color::White(), &picture));
        return list;
    }
    Image DrawWith(GlRenderer& r, const Image& picture)
    {
        r.Render(GetScene(), Layout(picture), kWidth, kHeight);
        Image out;
        r.ReadPixels(out);
        EXPECT_EQ(r.Stats().glErrors, 0);
        return out;
    }
    std::filesystem::path folder;
};

TEST_F(PicturesFromFiles, LeaveTheCpuOnceDrawnAndComeBackFromTheirFiles)
{
    AddCamera().backgroundColor = {0.2f, 0.4f, 0.6f, 1};
    const Image kept = Noise(40, 48); // made in code: its pixels stay
    const Image expected = DrawWith(*renderer, kept);
    EXPECT_TRUE(kept.HasPixels());

    const Image fromFile = LoadImageFile(folder / "noise.png");
    ASSERT_EQ(fromFile.pixels, kept.pixels);
    for (int context = 0; context < 3; ++context) {
        // A new renderer has none of the GPU copies, as after a lost context.
        auto fresh = std::make_unique<GlRenderer>();
        for (int frame = 0; frame < 2; ++frame) {
            const Image got = DrawWith(*fresh, fromFile);
            ASSERT_EQ(got.pixels.size(), expected.pixels.size());
            EXPECT_EQ(std::memcmp(got.pixels.data(), expected.pixels.data(), got.pixels.size()), 0)
                << "renderer " << context << ", frame " << frame;
            EXPECT_FALSE(fromFile.HasPixels()) << "the GPU holds the only copy once drawn";
        }
        EXPECT_TRUE(fromFile.Opaque(0, 0, 40, 24));
        EXPECT_FALSE(fromFile.Opaque(0, 0, 40, 48));
    }
}

// Drawn 1:1 first and shrunk later, a picture needs a second GPU copy after
// its pixels went: they come from the first copy, not from the file (gone
// here, so reading it would draw a checkerboard), in either order.
TEST_F(PicturesFromFiles, ASecondGpuCopyComesFromTheFirstNotFromTheFile)
{
    AddCamera().backgroundColor = {0.2f, 0.4f, 0.6f, 1};
    const Image kept = Noise(40, 48);
    UiDrawList whole, shrunk;
    whole.quads.push_back(Quad(2, 2, 40, 48, Color::White(), &kept));
    shrunk.quads.push_back(Quad(44, 60, 10, 12, Color::White(), &kept));
    Image expectWhole, expectShrunk;
    renderer->Render(GetScene(), whole, kWidth, kHeight);
    renderer->ReadPixels(expectWhole);
    renderer->Render(GetScene(), shrunk, kWidth, kHeight);
    renderer->ReadPixels(expectShrunk);

    for (bool wholeFirst : {true, false}) {
        SavePng(kept, folder / "noise.png");
        const Image fromFile = LoadImageFile(folder / "noise.png");
        GlRenderer fresh;
        for (const UiDrawList* list : {wholeFirst ? &whole : &shrunk, wholeFirst ? &shrunk : &whole}) {
            UiDrawList drawn = *list;
            drawn.quads[0].image = &fromFile;
            fresh.Render(GetScene(), drawn, kWidth, kHeight);
            Image got;
            fresh.ReadPixels(got);
            const Image& expected = list == &whole ? expectWhole : expectShrunk;
            EXPECT_EQ(got.pixels, expected.pixels) << (wholeFirst ? "whole first, " : "shrunk first, ") << (list == &whole ? "whole" : "shrunk");
            EXPECT_FALSE(fromFile.HasPixels());
            std::filesystem::remove(folder / "noise.png");
        }
        EXPECT_EQ(fresh.Stats().glErrors, 0);
    }
}

TEST_F(PicturesFromFiles, AFileGoneSinceIsDrawnAsACheckerboardOfItsSize)
{
    AddCamera();
    const Image fromFile = LoadImageFile(folder / "noise.png");
    DrawWith(*renderer, fromFile);
    ASSERT_FALSE(fromFile.HasPixels());
    std::filesystem::remove(folder / "noise.png");
    GlRenderer fresh;
    frame = DrawWith(fresh, fromFile);
    EXPECT_TRUE(Near(At(3.0f / kWidth, 3.0f / kHeight), {255, 0, 255, 255})) << ToString(At(3.0f / kWidth, 3.0f / kHeight));
    EXPECT_EQ(fromFile.width, 40);
}

} // namespace
