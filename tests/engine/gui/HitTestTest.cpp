/*
 * Checks which node the UI system reports under a screen point. The tests build overlapping boxes
 * in canvas units, call Layout, then pass points through Screen to Raycast, which fills a list
 * from front to back, or to RaycastTop, which gives the front node or null. Two things decide the
 * answer: the drawing order, set by creation order or by canvas sortingOrder, and filters that
 * take nodes out, such as raycastTarget, canvas groups and masks.
 */
#include "GuiFixture.h"

#include "engine/gui/CanvasGroup.h"
#include "engine/gui/RectMask.h"

#include <vector>

namespace gui_test {
namespace {

using engine::Node;
using engine::Vec2;

class HitTestTest : public GuiFixture {};

TEST_F(HitTestTest, TopmostTargetWinsAndNonTargetsInactiveAndDisabledAreSkipped)
{
    Box(canvasNode, "back", {0, 0}, {400, 400});
    // At (0, 0) five boxes overlap, back, middle, ghost, hidden and off, and only the first two
    // may answer. Middle is created after back and so lies in front.
    auto& middle = Box(canvasNode, "middle", {0, 0}, {200, 200});
    auto& ghost = Box(middle.GetNode(), "ghost", {0, 0}, {100, 100});
    ghost.raycastTarget = false;
    auto& hidden = Box(canvasNode, "hidden", {0, 0}, {50, 50});
    hidden.GetNode().SetActive(false);
    auto& off = Box(canvasNode, "off", {0, 0}, {50, 50});
    off.SetEnabled(false);
    // Full transparency does not stop a hit: clear spans 130 to 170 on both axes, so (150, 150)
    // finds it before back.
    auto& clear = Box(canvasNode, "clear", {150, 150}, {40, 40});
    clear.color = engine::Color::Clear();
    ui.Layout();

    std::vector<Node*> hits;
    ui.Raycast(Screen({0, 0}), hits);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0]->Name(), "middle");
    EXPECT_EQ(hits[1]->Name(), "back");

    // Middle reaches 100 units from the centre and back 200. So (99, 99) is just inside middle,
    // (150, 0) is past it but on back, and (300, 0) is past both.
    struct Case {
        Vec2 at;
        const char* top;
    } cases[] = {{{150, 0}, "back"}, {{150, 150}, "clear"}, {{300, 0}, nullptr}, {{99, 99}, "middle"}};
    for (const auto& c : cases) {
        Node* top = ui.RaycastTop(Screen(c.at));
        if (c.top) {
            ASSERT_NE(top, nullptr) << c.top;
            EXPECT_EQ(top->Name(), c.top);
        } else {
            EXPECT_EQ(top, nullptr);
        }
    }
    // The caller's buffer is reused: cleared and refilled.
    ui.Raycast(Screen({300, 0}), hits);
    EXPECT_TRUE(hits.empty());
    EXPECT_FALSE(ui.IsPointerOverUi(Screen({300, 300})));
    EXPECT_TRUE(ui.IsPointerOverUi(Screen({0, 0})));
}

TEST_F(HitTestTest, CanvasOrderGroupsAndMasksDecideWhatAFingerReaches)
{
    // A screen drawn above, though created first.
    Node& top = *canvasNode.CreateChild("TipsUI");
    auto& topCanvas = top.AddComponent<engine::Canvas>();
    topCanvas.overrideSorting = true;
    topCanvas.sortingOrder = 120;
    Box(top, "tip", {0, 0}, {100, 100});
    Node& low = *canvasNode.CreateChild("MainUI");
    auto& lowCanvas = low.AddComponent<engine::Canvas>();
    lowCanvas.overrideSorting = true;
    lowCanvas.sortingOrder = 0;
    Box(low, "board", {0, 0}, {600, 600});
    ui.Layout();
    EXPECT_EQ(ui.RaycastTop(Screen({0, 0}))->Name(), "tip");
    EXPECT_EQ(ui.RaycastTop(Screen({200, 0}))->Name(), "board");

    // A group that blocks no raycasts lets the finger through.
    top.AddComponent<engine::CanvasGroup>().blocksRaycasts = false;
    EXPECT_EQ(ui.RaycastTop(Screen({0, 0}))->Name(), "board");

    // A mask hides what lies outside it from the finger too.
    auto& view = Rect(low, "view", {0, -200}, {100, 100});
    view.GetNode().AddComponent<engine::RectMask>();
    // Cell's centre is at y -200 + 80 = -120, so it spans -170 to -70, while view spans -250 to
    // -150. (0, -170) sits on cell's bottom edge, within the mask, and still hits. (0, -130) is
    // inside cell but above the mask, so board gets it.
    Box(view.GetNode(), "cell", {0, 80}, {100, 100});
    ui.Layout();
    EXPECT_EQ(ui.RaycastTop(Screen({0, -170}))->Name(), "cell");
    EXPECT_EQ(ui.RaycastTop(Screen({0, -130}))->Name(), "board");
}

TEST_F(HitTestTest, AButtonTakesTheFingerOverItsRectangleWithOrWithoutAPicture)
{
    // A panel behind two buttons: one bare (only a label that ignores the
    // finger, smaller than the button), one with its own picture.
    Box(canvasNode, "panel", {0, 0}, {600, 600});
    auto& bare = Rect(canvasNode, "laterBtn", {0, -200}, {300, 80});
    int bareClicks = 0;
    bare.GetNode().AddComponent<engine::Button>().onClick.AddListener([&] { ++bareClicks; });
    auto& label = Box(bare.GetNode(), "label", {0, 0}, {100, 30});
    label.raycastTarget = false;
    auto& pictured = Box(canvasNode, "watchBtn", {0, 200}, {300, 80});
    int picturedClicks = 0;
    pictured.GetNode().AddComponent<engine::Button>().onClick.AddListener([&] { ++picturedClicks; });
    // A disabled button is no hit area: the finger reaches the panel.
    auto& gone = Rect(canvasNode, "goneBtn", {0, 0}, {100, 80});
    gone.GetNode().AddComponent<engine::Button>().SetEnabled(false);
    ui.Layout();

    // The bare button spans x -150 to 150 and y -240 to -160, its label only x -50 to 50 and y
    // -215 to -185. (-140, -230) thus misses the label and must be caught by the button's own
    // rectangle, while (0, -250) and (160, -200) lie 10 units outside.
    struct Case {
        Vec2 at;
        const char* top;
    } cases[] = {{{0, -200}, "laterBtn"},  {{-140, -230}, "laterBtn"}, {{140, -170}, "laterBtn"},
                 {{0, -250}, "panel"},     {{160, -200}, "panel"},     {{0, 200}, "watchBtn"},
                 {{0, 0}, "panel"},        {{400, -200}, nullptr}};
    for (const auto& c : cases) {
        Node* top = ui.RaycastTop(Screen(c.at));
        if (!c.top) {
            EXPECT_EQ(top, nullptr) << c.at.x << "," << c.at.y;
            continue;
        }
        ASSERT_NE(top, nullptr) << c.top;
        EXPECT_EQ(top->Name(), c.top) << c.at.x << "," << c.at.y;
    }
    Tap({-140, -230});
    Tap({0, 200});
    EXPECT_EQ(bareClicks, 1);
    EXPECT_EQ(picturedClicks, 1);
    // One entry per node: the pictured button's area and picture agree.
    std::vector<Node*> hits;
    ui.Raycast(Screen({0, 200}), hits);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[1]->Name(), "panel");
}

} // namespace
} // namespace gui_test
