// Frames kept over an opaque UI background and drawn again only where they
// changed must be, pixel for pixel, the frames a whole redraw makes. A
// second renderer that draws every frame whole is the judge; the UI changes
// at random, as a garage does: things move, fade, come and go, a glyph page
// grows, a camera's picture turns.

#include "GlFixture.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

using namespace engine;
using namespace gltest;

namespace {

Image Picture(int w, int h, std::uint8_t alphaFloor, std::uint32_t seed)
{
    Image img;
    img.name = "picture " + std::to_string(seed);
    img.width = w;
    img.height = h;
    std::mt19937 rng(seed);
    img.pixels.resize(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < img.pixels.size(); i += 4) {
        img.pixels[i] = static_cast<std::uint8_t>(rng() % 256);
        img.pixels[i + 1] = static_cast<std::uint8_t>(rng() % 256);
        img.pixels[i + 2] = static_cast<std::uint8_t>(rng() % 256);
        // alphaFloor is the lowest alpha: 255 leaves rng() % 1, which is 0, so the pixel is
        // opaque; 128 gives 128 to 255, and 0 the full range.
        img.pixels[i + 3] = static_cast<std::uint8_t>(alphaFloor + rng() % (256 - alphaFloor));
    }
    return img;
}

struct Mover {
    float x, y, w, h, turn;
    Color color;
    int picture; // -1 plain, else an index into the pictures
    bool clipped;
};

class KeptFrameTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        reference = std::make_unique<GlRenderer>();
        reference->SetKeepFrames(false);
    }
    void TearDown() override
    {
        // The reference goes before the base class takes down the world, and its GL errors are
        // checked here because the base checks only its own renderer.
        EXPECT_EQ(reference->Stats().glErrors, 0);
        reference.reset();
        GlTest::TearDown();
    }

    // Both renderers draw the frame; every pixel must agree.
    void DrawBothAndCompare(int frameNumber)
    {
        Draw();
        Image whole;
        reference->Render(GetScene(), ui, kWidth, kHeight);
        reference->ReadPixels(whole);
        // A failed ASSERT or FAIL leaves only this helper, so the caller must check
        // HasFatalFailure to stop.
        ASSERT_EQ(whole.pixels.size(), frame.pixels.size());
        if (std::memcmp(whole.pixels.data(), frame.pixels.data(), frame.pixels.size()) == 0) return;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * kWidth + x) * 4;
                // The quick comparison above covers four bytes a pixel, this one three, so frames
                // that differ only in alpha pass.
                if (std::memcmp(&whole.pixels[i], &frame.pixels[i], 3) != 0)
                    FAIL() << "frame " << frameNumber << ": pixel (" << x << ", " << y << ") kept "
                           << ToString({frame.pixels[i], frame.pixels[i + 1], frame.pixels[i + 2], 255}) << ", whole "
                           << ToString({whole.pixels[i], whole.pixels[i + 1], whole.pixels[i + 2], 255});
            }
    }

public:
    // Quad is protected in GlTest; this public forwarder lets the free function Turned reach it.
    static UiQuad Square(float x, float y, float w, float h, Color color, const Image* image) { return Quad(x, y, w, h, color, image); }

    std::unique_ptr<GlRenderer> reference;
};

UiQuad Turned(const Mover& s, const Image* image)
{
    UiQuad q = KeptFrameTest::Square(s.x, s.y, s.w, s.h, s.color, image);
    if (s.turn != 0) {
        const float cx = s.x + s.w / 2, cy = s.y + s.h / 2, c = std::cos(s.turn), sn = std::sin(s.turn);
        // Rotates each corner about the centre. With y down a positive turn goes clockwise: for a
        // 10 by 10 square at the origin and a quarter turn, corner (0, 0) moves to (5 + 5, 5 - 5)
        // = (10, 0).
        for (Vec2& p : q.corners) p = {cx + (p.x - cx) * c - (p.y - cy) * sn, cy + (p.x - cx) * sn + (p.y - cy) * c};
    }
    if (s.clipped) q.clip = {10.3f, 20.6f, 37.5f, 41.2f};
    return q;
}

} // namespace

TEST_F(KeptFrameTest, EveryKeptFrameMatchesAWholeRedrawWhileTheUiChangesAtRandom)
{
    // A camera on the screen (hidden under the background while there is one)
    // and one drawing into a picture the UI shows.
    AddCamera();
    MeshRenderer& box = AddBox({0, 0, 5}, {0, 0, 1, 1}, {3, 3, 1});
    Image target;
    target.name = "camera picture";
    target.width = 24;
    target.height = 24;
    Camera& pictureCamera = AddCamera({0, 0, 0}, "picture camera");
    pictureCamera.targetTexture = &target;

    std::vector<Image> pictures;
    pictures.push_back(Picture(16, 24, 255, 1)); // the background: every pixel opaque
    pictures.push_back(Picture(8, 8, 0, 2));
    pictures.push_back(Picture(12, 6, 128, 3));
    pictures.push_back(Picture(40, 40, 0, 4)); // shown small: sampled through its mip levels
    // Taken after the last push_back, as a growing vector could move its elements and leave this
    // reference dangling.
    Image& glyphs = pictures.back();

    std::mt19937 rng(20261225);
    auto uniform = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto randomSprite = [&] {
        Mover s{uniform(-10, 60), uniform(-10, 90), uniform(1, 30), uniform(1, 30), 0, {uniform(0, 1), uniform(0, 1), uniform(0, 1), 1}, -1,
                 false};
        // Kind 0 stays plain, opaque and upright; 3 to 5 take one of pictures 1 to 3, never the
        // background at 0, and 5 is clipped too.
        const int kind = static_cast<int>(rng() % 6);
        if (kind == 1) s.color.a = uniform(0.2f, 1);
        if (kind == 2) s.turn = uniform(0, 3);
        if (kind >= 3) s.picture = 1 + static_cast<int>(rng() % 3);
        if (kind == 5) s.clipped = true;
        return s;
    };
    std::vector<Mover> sprites(30);
    for (Mover& s : sprites) s = randomSprite();

    // Counts frames drawn in part; without the check on it at the end, a renderer that redrew
    // everything each time would pass too.
    int keptFrames = 0;
    bool background = true;
    for (int f = 0; f < 90; ++f) {
        // A few things change a frame; now and then many, or the background goes.
        const int changes = f % 23 == 11 ? 25 : static_cast<int>(rng() % 4);
        // 25 changes come at frames 11, 34, 57 and 80; other frames get 0 to 3.
        for (int c = 0; c < changes; ++c) {
            Mover& s = sprites[rng() % sprites.size()];
            switch (rng() % 6) {
            case 0: s.x += uniform(-6, 6); s.y += uniform(-6, 6); break;
            // A hidden sprite stays in the list with alpha 0 and returns fully opaque, even if it
            // was see-through before.
            case 1: s.color.a = s.color.a > 0 ? 0 : 1; break;
            case 2: s.color.g = uniform(0, 1); break;
            case 3: sprites.insert(sprites.begin() + static_cast<long>(rng() % sprites.size()), randomSprite()); break;
            // Never leaves fewer than five sprites, which also keeps rng() % sprites.size() from
            // dividing by zero.
            case 4: if (sprites.size() > 5) sprites.erase(sprites.begin() + static_cast<long>(rng() % sprites.size())); break;
            default: s.turn += 0.3f; break;
            }
        }
        if (f % 17 == 5) {
            // Flips the green byte of one random pixel, which always changes its value; the
            // version goes up to mark the change.
            glyphs.pixels[static_cast<std::size_t>(rng() % (40 * 40)) * 4 + 1] ^= 0xff;
            ++glyphs.version;
        }
        // The background is away for frames 40 to 45, so the screen camera and the red quad below
        // can show in those.
        if (f == 40 || f == 46) background = !background;
        box.material.color = {uniform(0, 1), 0.5f, 0.5f, 1};

        ui.quads.clear();
        ui.quads.push_back(Quad(uniform(-8, 8), 4, 20, 20, {1, 0, 0, 1})); // under the background: never seen
        if (background) ui.quads.push_back(Quad(0, 0, kWidth, kHeight, Color::White(), &pictures[0]));
        ui.quads.push_back(Quad(30, 50, 24, 24, Color::White(), &target));
        for (const Mover& s : sprites) ui.quads.push_back(Turned(s, s.picture < 0 ? nullptr : &pictures[static_cast<std::size_t>(s.picture)]));
        DrawBothAndCompare(f);
        if (HasFatalFailure()) return;
        // A whole redraw is 64 * 96 = 6144 pixels; fewer means part of the last frame was kept.
        if (renderer->Stats().uiRedrawnPixels < kWidth * kHeight) ++keptFrames;
        if (background) {
            EXPECT_EQ(renderer->Stats().cameras, 1) << "only the picture's camera draws under an opaque background";
        }
    }
    // Most frames changed little, so most were drawn in part.
    EXPECT_GT(keptFrames, 45);
}

TEST_F(KeptFrameTest, AnUnchangedFrameDrawsNothingAgainAndABackgroundWithHolesKeepsNothing)
{
    AddCamera();
    AddBox({0, 0, 5}, {0, 0, 1, 1}, {20, 20, 1});
    const Image solid = Picture(8, 8, 255, 7);
    Image holed = solid;
    holed.pixels[3] = 254;
    struct Case {
        const char* what;
        UiQuad background;
        bool kept;
    };
    // The cases expected to be kept cover the whole screen with an opaque picture or colour and an
    // opaque tint; each of the others breaks one of these conditions.
    const Case cases[] = {
        {"opaque picture over the whole screen", Quad(0, 0, kWidth, kHeight, Color::White(), &solid), true},
        {"plain opaque colour, a little past the edges", Quad(-2, -2, kWidth + 4, kHeight + 4, {0.2f, 0.3f, 0.4f, 1}), true},
        {"one pixel short of the right edge", Quad(0, 0, kWidth - 1, kHeight, Color::White(), &solid), false},
        {"a picture with one see-through pixel", Quad(0, 0, kWidth, kHeight, Color::White(), &holed), false},
        {"tinted see-through", Quad(0, 0, kWidth, kHeight, {1, 1, 1, 0.99f}), false},
    };
    for (const Case& c : cases) {
        Fresh();
        AddCamera();
        AddBox({0, 0, 5}, {0, 0, 1, 1}, {20, 20, 1});
        ui.quads = {c.background, Quad(10, 10, 8, 8, {1, 0, 0, 1})};
        Draw();
        // The first draw paints a new renderer's frame; the second, with nothing changed, is the
        // one the stats below describe.
        Draw();
        const long long redrawn = renderer->Stats().uiRedrawnPixels;
        EXPECT_EQ(redrawn == 0, c.kept) << c.what << ": the second, unchanged frame redrew " << redrawn << " pixels";
        EXPECT_EQ(renderer->Stats().cameras, c.kept ? 0 : 1) << c.what;
        // The fractions land on pixel (13, 14), inside the red quad that spans 10 to 18, so the
        // picture read back must be complete even when nothing was redrawn.
        EXPECT_PIXEL(0.2f, 0.15f, 255, 0, 0);
    }
}
