#include "GuiFixture.h"

#include <cmath>

namespace gui_test {
namespace {

using engine::Vec2;
using engine::Vec3;

class RectTransformTest : public GuiFixture {};

struct PlacementCase {
    const char* what;
    Vec2 screen;
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    // Expected screen rectangle: left, top, right, bottom in pixels.
    float left, top, right, bottom;
};

TEST_F(RectTransformTest, PlacesRectanglesByAnchorsPivotAndSizeOnScaledScreens)
{
    // 1080 wide matches the 640 design width: scale 1.6875, canvas 640 x 1137.78.
    const float k = 1080.0f / 640.0f;
    const PlacementCase cases[] = {
        {"centred", {640, 1136}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, 270, 543, 370, 593},
        {"top-right corner, pivot on the corner", {640, 1136}, {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, 530, 10, 630, 60},
        {"bottom-left, pivot centred", {640, 1136}, {0, 0}, {0, 0}, {0.5f, 0.5f}, {60, 30}, {100, 40}, 10, 1086, 110, 1126},
        {"stretched across the width with margins", {640, 1136}, {0, 1}, {1, 1}, {0.5f, 1}, {0, -20}, {-40, 80}, 20, 20, 620, 100},
        {"top-right on a 1080 x 1920 phone", {1080, 1920}, {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50},
         530 * k, 10 * k, 630 * k, 60 * k},
        {"full-height stretch on a 1080 x 2340 phone", {1080, 2340}, {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {200, 0},
         0, 0, 200 * k, 2340},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui.SetScreenSize(static_cast<int>(c.screen.x), static_cast<int>(c.screen.y));
        engine::Node* n = canvasNode.CreateChild(c.what);
        auto& rt = n->AddComponent<engine::RectTransform>();
        rt.SetAnchors(c.anchorMin, c.anchorMax);
        rt.SetPivot(c.pivot);
        rt.SetSizeDelta(c.sizeDelta);
        rt.SetAnchoredPosition(c.anchoredPosition);
        ui.Layout();
        Vec2 corners[4];
        ASSERT_TRUE(rt.GetScreenCorners(corners));
        // bottom-left, top-left, top-right, bottom-right
        EXPECT_NEAR(corners[1].x, c.left, 0.01f);
        EXPECT_NEAR(corners[1].y, c.top, 0.01f);
        EXPECT_NEAR(corners[3].x, c.right, 0.01f);
        EXPECT_NEAR(corners[3].y, c.bottom, 0.01f);
        EXPECT_NEAR(rt.AnchoredPosition().x, c.anchoredPosition.x, 1e-3f);
        EXPECT_NEAR(rt.AnchoredPosition().y, c.anchoredPosition.y, 1e-3f);
        world.GetScene().Destroy(*n);
        world.GetScene().EndFrame();
    }
}

TEST_F(RectTransformTest, CanvasScaleFollowsTheMatchedSide)
{
    ui.SetScreenSize(1080, 2340);
    EXPECT_FLOAT_EQ(canvas.ScaleFactor(), 1080.0f / 640.0f);
    EXPECT_NEAR(canvas.Size().x, 640, 1e-3f);
    EXPECT_NEAR(canvas.Size().y, 2340 / (1080.0f / 640.0f), 1e-2f);
    canvas.matchWidthOrHeight = 1;
    EXPECT_FLOAT_EQ(canvas.ScaleFactor(), 2340.0f / 1136.0f);
    canvas.matchWidthOrHeight = 0.5f;
    EXPECT_NEAR(canvas.ScaleFactor(), std::sqrt(1080.0f / 640.0f * 2340.0f / 1136.0f), 1e-4f);
    // The factor is kept between frames: each of its inputs changing on its
    // own must still be seen at once.
    canvas.matchWidthOrHeight = 0;
    canvas.referenceResolution = {540, 960};
    EXPECT_FLOAT_EQ(canvas.ScaleFactor(), 2.0f);
    ui.SetScreenSize(540, 1170);
    EXPECT_FLOAT_EQ(canvas.ScaleFactor(), 1.0f);
    EXPECT_NEAR(canvas.Size().y, 1170, 1e-3f);
}

TEST_F(RectTransformTest, AnchoredPositionSurvivesParentResizeAndFollowsDirectMoves)
{
    auto& panel = Rect(canvasNode, "panel", {0, 0}, {400, 300});
    auto& child = Rect(panel.GetNode(), "child", {-20, -10}, {50, 50}, {1, 1});
    ui.Layout();
    EXPECT_FLOAT_EQ(child.GetNode().LocalPosition().x, 200 - 20);

    // The panel grows: the child stays 20 left of the panel's right edge.
    panel.SetSizeDelta({600, 300});
    EXPECT_FLOAT_EQ(child.GetNode().LocalPosition().x, 300 - 20);
    EXPECT_EQ(child.AnchoredPosition(), (Vec2{-20, -10}));

    // Moving the node itself moves its anchored position with it.
    child.GetNode().SetLocalPosition({100, 0, 0});
    EXPECT_EQ(child.AnchoredPosition(), (Vec2{-200, -150}));
    panel.SetSizeDelta({400, 300});
    EXPECT_FLOAT_EQ(child.GetNode().LocalPosition().x, 0);

    // Changing anchors keeps the anchored position, so the node moves.
    child.SetAnchoredPosition({0, 0});
    child.SetAnchors({0, 0}, {0, 0});
    EXPECT_EQ(child.GetNode().LocalPosition(), (Vec3{-200, -150, 0}));
}

// The pass is skipped while the tree keeps its shape and the screen its
// size; it must still catch a taller screen and a canvas of another match.
TEST_F(RectTransformTest, LayoutPassSkipsNothingThatMovesAnchors)
{
    auto& top = Rect(canvasNode, "top", {0, -50}, {100, 100}, {0.5f, 1});
    ui.Layout();
    EXPECT_FLOAT_EQ(top.GetNode().LocalPosition().y, 568 - 50);
    top.GetNode().SetLocalPosition({5, 400, 0});
    ui.Layout();
    EXPECT_EQ(top.GetNode().LocalPosition(), (Vec3{5, 400, 0})) << "nothing changed: the node stays where code put it";

    ui.SetScreenSize(640, 1536);
    ui.Layout();
    EXPECT_FLOAT_EQ(top.GetNode().LocalPosition().y, 400 + 200) << "the top edge rose by half of 400";

    ui.SetScreenSize(1280, 3072);
    ui.Layout();
    canvas.matchWidthOrHeight = 1; // same screen, canvas of another height
    ui.Layout();
    EXPECT_NEAR(top.GetNode().LocalPosition().y, 400 + 200 + (1136 - 1536) / 2.0f, 1e-3f);
}

TEST_F(RectTransformTest, ReparentingKeepsLocalAnchoredOrWorldPlacementAsAsked)
{
    auto& left = Rect(canvasNode, "left", {-200, 0}, {100, 100});
    auto& right = Rect(canvasNode, "right", {200, 0}, {300, 300});
    auto& item = Rect(left.GetNode(), "item", {10, 10}, {20, 20}, {0, 0});
    ui.Layout();

    // Anchored position kept: 10,10 from the new parent's bottom-left.
    item.SetParent(&right.GetNode(), false);
    EXPECT_EQ(item.AnchoredPosition(), (Vec2{10, 10}));
    EXPECT_EQ(item.GetNode().LocalPosition(), (Vec3{-140, -140, 0}));

    // World position kept.
    const Vec3 world = item.GetNode().Position();
    item.SetParent(&left.GetNode(), true);
    EXPECT_NEAR(item.GetNode().Position().x, world.x, 1e-4f);
    EXPECT_NEAR(item.GetNode().Position().y, world.y, 1e-4f);

    // Node::SetParent keeps the local position; the layout pass adopts it.
    item.GetNode().SetParent(&right.GetNode());
    const Vec3 local = item.GetNode().LocalPosition();
    ui.Layout();
    EXPECT_EQ(item.GetNode().LocalPosition(), local);
}

TEST_F(RectTransformTest, ScreenPointsMapToLocalAndWorldPointsOfTheRectangle)
{
    ui.SetScreenSize(1080, 1920);
    auto& box = Rect(canvasNode, "box", {100, 200}, {80, 60});
    box.GetNode().SetLocalEulerAngles({0, 0, 90});
    box.GetNode().SetLocalScale({2, 2, 1});
    ui.Layout();

    Vec3 worldCorners[4];
    box.GetWorldCorners(worldCorners);
    Vec2 screenCorners[4];
    ASSERT_TRUE(box.GetScreenCorners(screenCorners));
    for (int i = 0; i < 4; ++i) {
        Vec3 world;
        ASSERT_TRUE(box.ScreenPointToWorldPoint(screenCorners[i], world));
        EXPECT_NEAR(world.x, worldCorners[i].x, 1e-3f);
        EXPECT_NEAR(world.y, worldCorners[i].y, 1e-3f);
    }
    Vec2 local;
    ASSERT_TRUE(box.ScreenPointToLocalPoint(screenCorners[2], local));
    EXPECT_NEAR(local.x, 40, 1e-2f);
    EXPECT_NEAR(local.y, 30, 1e-2f);
    // The canvas is 10 world units tall, whatever the screen.
    EXPECT_NEAR(canvasNode.LocalScale().y * canvas.Size().y, 10, 1e-4f);
}

} // namespace
} // namespace gui_test
