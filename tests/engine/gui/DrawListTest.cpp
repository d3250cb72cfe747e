/*
 * Places images and canvases under the fixture's canvas, builds the draw list and checks the quads
 * in it: their number, order, screen corners, texture coordinates, colours and clips. The list is
 * rebuilt after each change of a component, so the tests also show that a changed field takes
 * effect at the next build. Screen y grows downwards, and corners run top left, top right, bottom
 * right, bottom left for an upright quad. The expected numbers assume a 640 x 1136 screen whose
 * centre is 320,568.
 */
#include "GuiFixture.h"

#include "engine/gui/CanvasGroup.h"
#include "engine/gui/RectMask.h"

#include <cmath>
#include <string>
#include <vector>

namespace gui_test {
namespace {

using engine::FillMethod;
using engine::ImageType;
using engine::UiDrawList;
using engine::UiQuad;
using engine::Vec2;

class DrawListTest : public GuiFixture {
protected:
    // A 100 x 100 picture with a 50 x 50 sprite at 50,0 (top-right quarter).
    engine::Image picture{100, 100, std::vector<std::uint8_t>(100 * 100 * 4, 255), 0, "atlas"};
    // In texture coordinates this is u 0.5 to 1 and v 0 to 0.5, the ranges the fill and slice
    // tests expect. The four tens are the border widths used when slicing. It points at picture,
    // which has to be declared first.
    engine::Sprite sprite{&picture, "s", 50, 0, 50, 50, 10, 10, 10, 10};

    UiDrawList Draw()
    {
        UiDrawList list;
        ui.BuildDrawList(list);
        return list;
    }
    // Area of a quad's polygon in screen pixels (fan from corner 0).
    static float Area(const UiQuad& q)
    {
        // Sums the cross products of neighbouring corners. The sign depends on the winding, hence
        // the fabs. A 100 x 50 box sums to 10000 and gives 5000, and a triangle stored with a
        // repeated corner comes out right too.
        float a = 0;
        for (int i = 0; i < 4; ++i) {
            const Vec2 p = q.corners[i], n = q.corners[(i + 1) % 4];
            a += p.x * n.y - n.x * p.y;
        }
        return std::fabs(a) * 0.5f;
    }
};

struct FillCase {
    const char* what;
    FillMethod method;
    // The end the fill starts from: 0 is left or bottom and 1 is right or top, depending on the
    // method.
    int origin;
    float amount;
    // Expected screen box of the single quad, and its texture box.
    float left, top, right, bottom, u0, v0, u1, v1;
};

TEST_F(DrawListTest, LinearFillsCutTheQuadAndItsTextureTogether)
{
    // Image 200 x 100 centred: screen x 220..420, y 518..618.
    auto& image = Box(canvasNode, "gauge", {0, 0}, {200, 100});
    image.SetSprite(&sprite);
    image.type = ImageType::Filled;
    // A quarter from the left keeps 200 * 0.25 = 50 pixels, so x runs from 220 to 270. The texture
    // is cut by the same share: 0.5 * 0.25 = 0.125, so u runs from 0.5 to 0.625.
    const FillCase cases[] = {
        {"horizontal from the left", FillMethod::Horizontal, 0, 0.25f, 220, 518, 270, 618, 0.5f, 0, 0.625f, 0.5f},
        {"horizontal from the right", FillMethod::Horizontal, 1, 0.25f, 370, 518, 420, 618, 0.875f, 0, 1, 0.5f},
        {"vertical from the bottom", FillMethod::Vertical, 0, 0.5f, 220, 568, 420, 618, 0.5f, 0.25f, 1, 0.5f},
        {"vertical from the top", FillMethod::Vertical, 1, 0.5f, 220, 518, 420, 568, 0.5f, 0, 1, 0.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        image.fillMethod = c.method;
        image.fillOrigin = c.origin;
        image.SetFillAmount(c.amount);
        const UiDrawList list = Draw();
        ASSERT_EQ(list.quads.size(), 1u);
        const UiQuad& q = list.quads[0];
        EXPECT_EQ(q.image, &picture);
        EXPECT_NEAR(q.corners[0].x, c.left, 1e-3f);
        EXPECT_NEAR(q.corners[0].y, c.top, 1e-3f);
        EXPECT_NEAR(q.corners[2].x, c.right, 1e-3f);
        EXPECT_NEAR(q.corners[2].y, c.bottom, 1e-3f);
        EXPECT_NEAR(q.uv[0].x, c.u0, 1e-5f);
        EXPECT_NEAR(q.uv[0].y, c.v0, 1e-5f);
        EXPECT_NEAR(q.uv[2].x, c.u1, 1e-5f);
        EXPECT_NEAR(q.uv[2].y, c.v1, 1e-5f);
    }
    // The amount stays within 0..1; empty draws nothing, full the whole image.
    image.SetFillAmount(1.7f);
    EXPECT_FLOAT_EQ(image.FillAmount(), 1);
    EXPECT_NEAR(Area(Draw().quads.at(0)), 200 * 100, 1e-2f);
    image.SetFillAmount(-1);
    // A negative amount is held at 0, and an empty fill adds no quad at all rather than one
    // without area.
    EXPECT_TRUE(Draw().quads.empty());
}

TEST_F(DrawListTest, RadialFillSweepsLikeAClockHand)
{
    auto& image = Box(canvasNode, "timer", {0, 0}, {100, 100});
    image.type = ImageType::Filled;
    image.fillMethod = FillMethod::Radial360;
    image.fillOrigin = engine::fill_origin::RadialBottom;
    struct Case {
        float amount;
        std::size_t quads;
        float area;
    } cases[] = {{0.125f, 1, 1250}, {0.25f, 1, 2500}, {0.5f, 2, 5000}, {0.75f, 3, 7500}, {0.999f, 4, 10000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        image.SetFillAmount(c.amount);
        const UiDrawList list = Draw();
        ASSERT_EQ(list.quads.size(), c.quads);
        float area = 0;
        for (const auto& q : list.quads) area += Area(q);
        // The tolerance covers the thin wedge that is still missing at 0.999, where the area is
        // compared with the full 10000.
        EXPECT_NEAR(area, c.area, 20);
    }
    // Clockwise from the bottom: the first eighth is the bottom-left
    // triangle between the centre, the bottom middle and the bottom-left corner.
    image.SetFillAmount(0.125f);
    const UiQuad q = Draw().quads.at(0);
    EXPECT_NEAR(q.corners[0].x, 320, 1e-3f);
    EXPECT_NEAR(q.corners[0].y, 568, 1e-3f);
    EXPECT_NEAR(q.corners[1].x, 320, 1e-3f);
    EXPECT_NEAR(q.corners[1].y, 618, 1e-3f);
    EXPECT_NEAR(q.corners[2].x, 270, 1e-2f);
    EXPECT_NEAR(q.corners[2].y, 618, 1e-2f);
    image.fillClockwise = false;
    // Turning the other way mirrors the wedge, so its outer corner moves from 320 - 50 to 320 +
    // 50.
    EXPECT_NEAR(Draw().quads.at(0).corners[2].x, 370, 1e-2f);
}

TEST_F(DrawListTest, SlicedImagesKeepTheirBorders)
{
    auto& frame = Box(canvasNode, "frame", {0, 0}, {300, 100});
    frame.SetSprite(&sprite);
    frame.type = ImageType::Sliced;
    UiDrawList list = Draw();
    // Three columns by three rows, starting at the bottom left, which makes index 4 the middle
    // piece.
    ASSERT_EQ(list.quads.size(), 9u);
    // Bottom-left piece: 10 x 10 canvas units, the sprite's bottom-left 10 px.
    const UiQuad& corner = list.quads[0];
    EXPECT_NEAR(corner.corners[2].x - corner.corners[0].x, 10, 1e-3f);
    EXPECT_NEAR(corner.corners[2].y - corner.corners[0].y, 10, 1e-3f);
    EXPECT_NEAR(corner.corners[3].y, 618, 1e-3f);
    EXPECT_NEAR(corner.uv[3].x, 0.5f, 1e-5f);
    EXPECT_NEAR(corner.uv[3].y, 0.5f, 1e-5f);
    // The right edge of the piece lies 10 pixels into the sprite: (50 + 10) / 100 = 0.6.
    EXPECT_NEAR(corner.uv[1].x, 0.6f, 1e-5f);
    // The middle stretches over the rest.
    EXPECT_NEAR(list.quads[4].corners[1].x - list.quads[4].corners[0].x, 280, 1e-3f);
    frame.fillCenter = false;
    EXPECT_EQ(Draw().quads.size(), 8u);
}

TEST_F(DrawListTest, ScreensDrawInLayerOrderWhateverOrderTheyOpenedIn)
{
    // Opened in the order loading, revive, tips; drawn revive (30), tips
    // (120), loading (130); the root's own image first.
    Box(canvasNode, "background", {0, 0}, {640, 1136}).color = {0, 0, 0, 1};
    // Opens a nested canvas with its own sorting order. The red value marks its panel, so the
    // drawing order can be read from the quads' colours.
    auto screen = [&](const char* name, int order, float red) {
        engine::Node& n = *canvasNode.CreateChild(name);
        auto& c = n.AddComponent<engine::Canvas>();
        c.overrideSorting = true;
        c.sortingOrder = order;
        Box(n, std::string(name) + "Panel", {0, 0}, {100, 100}).color = {red, 0, 0, 1};
        return &c;
    };
    screen("LoadingUI", 130, 0.3f);
    screen("ReviveUI", 30, 0.1f);
    auto* tips = screen("TipsUI", 120, 0.2f);
    std::vector<float> order;
    for (const auto& q : Draw().quads) order.push_back(q.color.r);
    EXPECT_EQ(order, (std::vector<float>{0, 0.1f, 0.2f, 0.3f}));

    // Closing and opening a screen of the same order puts it last among equals.
    tips->sortingOrder = 30;
    tips->GetNode().SetActive(false);
    tips->GetNode().SetActive(true);
    order.clear();
    for (const auto& q : Draw().quads) order.push_back(q.color.r);
    EXPECT_EQ(order, (std::vector<float>{0, 0.1f, 0.2f, 0.3f}));
    // Takes effect without closing and opening the screen again: at 10 it now draws before
    // ReviveUI at 30.
    tips->sortingOrder = 10;
    order.clear();
    for (const auto& q : Draw().quads) order.push_back(q.color.r);
    EXPECT_EQ(order, (std::vector<float>{0, 0.2f, 0.1f, 0.3f}));
}

TEST_F(DrawListTest, GroupsFadeAndMasksClipTheirSubtrees)
{
    auto& panel = Box(canvasNode, "panel", {0, 0}, {200, 200});
    panel.color = {1, 1, 1, 0.8f};
    panel.GetNode().AddComponent<engine::CanvasGroup>().alpha = 0.5f;
    panel.GetNode().AddComponent<engine::RectMask>();
    Box(panel.GetNode(), "inside", {0, 0}, {50, 50});
    Box(panel.GetNode(), "outside", {0, 400}, {50, 50});
    const UiDrawList list = Draw();
    // The panel spans 100 units either side of its centre, and "outside" lies 375 to 425 away, so
    // the mask drops its quad entirely.
    ASSERT_EQ(list.quads.size(), 2u);
    // The group also fades the image on its own node: 0.8 * 0.5 = 0.4. The child has full alpha,
    // so it ends at 0.5.
    EXPECT_FLOAT_EQ(list.quads[0].color.a, 0.4f);
    EXPECT_FLOAT_EQ(list.quads[1].color.a, 0.5f);
    EXPECT_NEAR(list.quads[1].clip.x, 220, 1e-3f);
    EXPECT_NEAR(list.quads[1].clip.w, 200, 1e-3f);
    EXPECT_NEAR(list.quads[0].clip.w, 200, 1e-3f);
}

} // namespace
} // namespace gui_test
