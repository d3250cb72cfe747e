/*
 * Checks how a scroll view moves its content and reports the movement. SetUp builds one horizontal
 * list; the tests drag it through the UI system or move the content by code, and call
 * ScrollRect::Step by hand as the frame, since reports, spring-back and gliding are expected
 * there. Content x is 0 at the start of the list and 600 - 6400 = -5800 at its end.
 */
#include "GuiFixture.h"

#include "engine/gui/RectMask.h"
#include "engine/gui/ScrollRect.h"

#include <vector>

namespace gui_test {
namespace {

using engine::MovementType;
using engine::PointerEventData;
using engine::ScrollRect;
using engine::Vec2;

// A snapping list on the scroll view's node, as the car chooser has.
struct SnapProbe : engine::Component, engine::BeginDragHandler, engine::EndDragHandler {
    ScrollRect* scroll = nullptr;
    int begins = 0, ends = 0;
    float contentXAtEnd = 0;
    void OnBeginDrag(PointerEventData&) override { ++begins; }
    void OnEndDrag(PointerEventData&) override
    {
        ++ends;
        contentXAtEnd = scroll->content->AnchoredPosition().x;
    }
};

class ScrollRectTest : public GuiFixture {
protected:
    // A 600 x 200 horizontal view over 32 cells of 200: content 6400 wide,
    // pivot and anchors at the top-left as the recycling list sets them.
    void SetUp() override
    {
        auto& view = Rect(canvasNode, "Scroll View", {0, 0}, {600, 200});
        view.GetNode().AddComponent<engine::UiImage>();
        view.GetNode().AddComponent<engine::RectMask>();
        scroll = &view.GetNode().AddComponent<ScrollRect>();
        auto& content = Rect(view.GetNode(), "Content", {0, 0}, {6400, 200}, {0, 1});
        content.SetPivot({0, 1});
        // With the pivot and both anchors at the top-left, x = 0 puts the content's left edge on
        // the view's left edge.
        content.SetAnchoredPosition({0, 0});
        scroll->content = &content;
        scroll->vertical = false;
        scroll->inertia = false;
        probe = &view.GetNode().AddComponent<SnapProbe>();
        probe->scroll = scroll;
        scroll->onValueChanged.AddListener([this](Vec2 v) { changes.push_back(v); });
        ui.Layout();
        // This step must add nothing to changes: the drag test expects its own move to be the
        // first entry.
        scroll->Step(1.0f / 60);
    }
    float ContentX() const { return scroll->content->AnchoredPosition().x; }

    ScrollRect* scroll = nullptr;
    SnapProbe* probe = nullptr;
    std::vector<Vec2> changes;
};

TEST_F(ScrollRectTest, DraggingMovesTheContentAndReportsTheNormalisedPosition)
{
    Drag({0, 0}, {-290, 0});
    EXPECT_NEAR(ContentX(), -290, 0.01f);
    scroll->Step(1.0f / 60);
    // Drag sends four moves, yet they come out as one report from the next Step. 290 of the 5800
    // units of travel is 0.05.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_NEAR(changes[0].x, 290.0f / 5800.0f, 1e-5f);
    // Both the scroll view and the list on its node got the drag.
    EXPECT_EQ(probe->begins, 1);
    EXPECT_EQ(probe->ends, 1);

    // Code that moves the content is reported too (the list's snap).
    scroll->content->SetAnchoredPosition({-200, 0});
    scroll->Step(1.0f / 60);
    EXPECT_EQ(changes.size(), 2u);
    scroll->Step(1.0f / 60);
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(ScrollRectTest, ClampedAndElasticEdges)
{
    // Clamped stops at the ends, so a pull of -9000 gives -5800. Elastic follows only part of the
    // 300 pull, so a range is checked, and it springs back to 0 within 60 steps. Unrestricted
    // stays where the finger left it.
    struct Case {
        MovementType type;
        float pull;
        float duringDragMin, duringDragMax; // content x right after the drag
        float settled;                      // after a second of frames
    } cases[] = {
        {MovementType::Clamped, 300, 0, 0, 0},
        {MovementType::Clamped, -9000, -5800, -5800, -5800},
        {MovementType::Elastic, 300, 1, 299, 0},
        {MovementType::Unrestricted, 300, 300, 300, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        scroll->content->SetAnchoredPosition({0, 0});
        scroll->movementType = c.type;
        Drag({0, 0}, {c.pull, 0}, 10);
        EXPECT_GE(ContentX(), c.duringDragMin - 0.01f);
        EXPECT_LE(ContentX(), c.duringDragMax + 0.01f);
        for (int i = 0; i < 60; ++i) scroll->Step(1.0f / 60);
        EXPECT_NEAR(ContentX(), c.settled, 0.5f);
    }
}

TEST_F(ScrollRectTest, InertiaGlidesOnAfterReleaseAndSlowsDown)
{
    scroll->inertia = true;
    scroll->movementType = MovementType::Clamped;
    ui.PointerDown(Screen({200, 0}));
    // A step follows each move of 30 units, so the finger runs at 30 x 60 = 1800 units a second.
    // The content ends up near -300, and 32 more steps at that speed would add only 960, far short
    // of -5800, so the slowdown checked below does not come from the clamped edge.
    for (int i = 1; i <= 10; ++i) {
        ui.PointerMove(Screen({200.0f - 30 * i, 0}));
        scroll->Step(1.0f / 60);
    }
    ui.PointerUp(Screen({-100, 0}));
    const float released = ContentX();
    EXPECT_LT(scroll->Velocity().x, 0);
    scroll->Step(1.0f / 60);
    const float first = released - ContentX();
    for (int i = 0; i < 30; ++i) scroll->Step(1.0f / 60);
    const float before = ContentX();
    scroll->Step(1.0f / 60);
    const float later = before - ContentX();
    EXPECT_GT(first, 0);
    EXPECT_LT(later, first);
    EXPECT_LT(ContentX(), released);
}

TEST_F(ScrollRectTest, NormalisedPositionCanBeSet)
{
    scroll->SetNormalizedPosition({0.5f, 0});
    // Half of the 5800 units of travel, negative because the content moves left.
    EXPECT_NEAR(ContentX(), -2900, 0.01f);
    EXPECT_NEAR(scroll->NormalizedPosition().x, 0.5f, 1e-5f);
}

} // namespace
} // namespace gui_test
