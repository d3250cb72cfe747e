// The UI art under res/ as the screens expect it: the atlas's sprites by
// name, sane nine-slice borders, and the loose pictures.

#include "engine/graphics/ImageCache.h"
#include "engine/gui/SpriteAtlas.h"
#include "engine/resources/ResourceStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A function-local static is built on the first call and lives until the program ends, so the
// returned reference stays valid.
const std::vector<std::string>& SpriteNames()
{
    static const std::vector<std::string> names{
        "panel", "panel_dark", "panel_header", "btn_yellow", "btn_green", "btn_blue", "btn_red", "btn_grey",
        "btn_round_yellow", "btn_round_blue", "bar_bg", "bar_fill", "slot", "slot_locked", "dim", "white", "glow",
        "icon_coin", "icon_diamond", "icon_energy", "icon_close", "icon_play", "icon_pause", "icon_home", "icon_back",
        "icon_settings", "icon_lock", "icon_bin", "icon_car", "icon_video", "icon_boost", "icon_gift", "icon_hand",
        "icon_arrow_left", "icon_arrow_right", "icon_nitro", "icon_star", "icon_check", "icon_question", "tip_bg",
        "loading_bg", "logo", "merge_half_left", "merge_half_right", "hit_star", "fireworks_spark"};
    return names;
}

// Frames the screens stretch: they must carry a nine-slice border.
const std::vector<std::string>& SlicedNames()
{
    static const std::vector<std::string> names{"panel",   "panel_dark", "panel_header", "btn_yellow", "btn_green",
                                                "btn_blue", "btn_red",    "btn_grey",     "bar_bg",     "bar_fill",
                                                "tip_bg"};
    return names;
}

// The store and the atlas are static so that the atlas is loaded once for the whole suite. The
// tests share it and only read from it.
class UiArt : public ::testing::Test {
protected:
    static void SetUpTestSuite() { atlas = engine::SpriteAtlas::Load(store, "Texture/Atlas/UI"); }
    // Frees the atlas when the suite ends rather than at program exit, so it is not held while
    // other suites run.
    static void TearDownTestSuite() { atlas.reset(); }

    static inline engine::ResourceStore store{DG_RES_DIR};
    static inline std::unique_ptr<engine::SpriteAtlas> atlas;
};

// v & (v - 1) clears the lowest set bit, which leaves 0 only if there was just one: 512 & 511 is
// 0, but 768 & 767 is 512. Zero would pass that test too, hence v > 0.
bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Pixels lie row by row, four bytes each with alpha at index 3: in a picture 64 wide, (2, 1)
// starts at (64 + 2) * 4 = 264. The cast keeps the arithmetic in std::size_t. The coordinates are
// not checked, and the pointer is good only while the image lives.
const std::uint8_t* Pixel(const engine::Image& image, int x, int y)
{
    return &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
}

TEST_F(UiArt, AtlasHoldsEverySpriteTheScreensName)
{
    EXPECT_TRUE(IsPowerOfTwo(atlas->Picture().width)) << atlas->Picture().width;
    EXPECT_TRUE(IsPowerOfTwo(atlas->Picture().height)) << atlas->Picture().height;
    // Runs one way only: a missing name fails, while extra sprites in the atlas are allowed.
    for (const std::string& name : SpriteNames()) EXPECT_NE(atlas->Find(name), nullptr) << name;
}

TEST_F(UiArt, BordersLieInsideTheirSpritesAndStretchedFramesHaveThem)
{
    for (const std::string& name : atlas->Names()) {
        SCOPED_TRACE(name);
        const engine::Sprite& s = atlas->Get(name);
        // Borders may use up the full width, leaving no middle, but not more, or the two sides
        // would overlap. Sprites without borders pass here; the second loop demands them for the
        // stretched frames.
        EXPECT_LE(s.borderLeft + s.borderRight, s.w);
        EXPECT_LE(s.borderBottom + s.borderTop, s.h);
    }
    for (const std::string& name : SlicedNames()) {
        SCOPED_TRACE(name);
        const engine::Sprite& s = atlas->Get(name);
        EXPECT_GT(s.borderLeft, 0);
        EXPECT_GT(s.borderRight, 0);
        EXPECT_GT(s.borderTop, 0);
        EXPECT_GT(s.borderBottom, 0);
    }
}

// Filtering at a sprite's edge samples its neighbours' pixels: sprites need
// clear space between them.
TEST_F(UiArt, SpritesDoNotTouch)
{
    const std::vector<std::string> names = atlas->Names();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const engine::Sprite& a = atlas->Get(names[i]);
        // Starting at i + 1 visits each pair once and never compares a sprite with itself.
        for (std::size_t j = i + 1; j < names.size(); ++j) {
            const engine::Sprite& b = atlas->Get(names[j]);
            // Two clear pixels along one axis are enough. With a.x = 0 and a.w = 62, b may start
            // at x = 64; at 63 it passes only if the two are far enough apart vertically or b lies
            // to the left.
            const bool apart = a.x + a.w + 2 <= b.x || b.x + b.w + 2 <= a.x || a.y + a.h + 2 <= b.y || b.y + b.h + 2 <= a.y;
            EXPECT_TRUE(apart) << names[i] << " and " << names[j];
        }
    }
}

// Overlays tint these, so every pixel must be opaque white.
TEST_F(UiArt, PlainSquaresAreSolidWhite)
{
    for (const char* name : {"dim", "white"}) {
        SCOPED_TRACE(name);
        const engine::Sprite& s = atlas->Get(name);
        // All four channels are compared, alpha included. ASSERT leaves the test at the first bad
        // byte instead of reporting thousands.
        for (int y = s.y; y < s.y + s.h; ++y)
            for (int x = s.x; x < s.x + s.w; ++x)
                for (int c = 0; c < 4; ++c) ASSERT_EQ(Pixel(atlas->Picture(), x, y)[c], 255) << x << "," << y;
    }
}

TEST_F(UiArt, LoosePicturesLoad)
{
    engine::ImageCache cache(store);
    struct Case {
        const char* path;
        int width, height;
        bool seeThroughCorner; // a cut-out object rather than a full-screen fill
    };
    for (const Case& c : {Case{"Texture/Gift/icon_gift_01", 128, 128, true}, Case{"Texture/Gift/icon_gift_02", 128, 128, true},
                          Case{"Texture/UI/coin", 64, 64, true}, Case{"Texture/UI/garage_bg", 320, 568, false},
                          Case{"Texture/UI/race_sky", 64, 256, false}}) {
        SCOPED_TRACE(c.path);
        const engine::Image& image = cache.Get(c.path);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        // Checks both directions: a cut-out needs a fully transparent corner, and a full-screen
        // fill fails if it has one. The centre must be opaque in either case, so an empty picture
        // cannot pass as a cut-out.
        EXPECT_EQ(Pixel(image, 0, 0)[3] == 0, c.seeThroughCorner);
        EXPECT_EQ(Pixel(image, image.width / 2, image.height / 2)[3], 255);
    }
}

} // namespace
