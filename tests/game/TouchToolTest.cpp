// The touch helper: one press per touch held off the UI, one release when
// it ends or slides onto the UI, no press for a touch on a UI element, and
// click timing by the caller.

#include "game/driving/TouchTool.h"

#include "engine/gui/Canvas.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/UiImage.h"
#include "engine/gui/UiSystem.h"
#include "engine/scene/Node.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::Vec2;
using game::TouchTool;

// Order matters here: C++ builds members from top to bottom, and the UI system, the node and the
// tool are all made in the world, so the world comes first. The references point at things the
// world holds, so a test that destroys toolNode must not touch tool afterwards.
class TouchToolTest : public ::testing::Test {
protected:
    engine::World world{engine::WorldDef{DG_TEST_DATA_DIR "/CarFixtures", 1, nullptr}};
    engine::UiSystem& ui = engine::UiSystem::Install(world);
    engine::Node& toolNode = world.GetScene().CreateNode("TouchTool");
    TouchTool& tool = toolNode.AddComponent<TouchTool>();
    // What the callbacks saw, in order, with isPress as each saw it.
    std::vector<std::string> calls;

    // Screen points (pixels, origin top-left) on the design screen.
    static constexpr Vec2 kOpenArea{320, 300};
    static constexpr Vec2 kOnButton{120, 1000};

    void SetUp() override
    {
        // A HUD with one drift control near the bottom left.
        engine::Node& canvasNode = world.GetScene().CreateNode("GameUI");
        canvasNode.AddComponent<engine::Canvas>();
        engine::Node* button = canvasNode.CreateChild("leftConBtn");
        auto& rect = button->AddComponent<engine::RectTransform>();
        // Both anchors sit at the parent's centre, and the offset counts y upwards while screen
        // points count it downwards. With a centred pivot and the canvas centre at (320, 568), the
        // button's middle lies at 320 - 200 = 120 and 568 + 432 = 1000, which is kOnButton.
        rect.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        rect.SetSizeDelta({200, 200});
        rect.SetAnchoredPosition({-200, -432});
        button->AddComponent<engine::UiImage>();
        // The rectangles must be in place before the first step, because a test may call
        // IsPointerOverUI() without running a frame.
        ui.Layout();
    }

    // The arguments go in the order click, press, release. Reading isPress inside each callback
    // shows when the flag changes: "press 1" means it was set before the call, "release 0" that it
    // was cleared before the call.
    void Bind()
    {
        tool.SetDelegete([this] { calls.push_back(std::string("click ") + (tool.isPress ? "1" : "0")); },
                         [this] { calls.push_back(std::string("press ") + (tool.isPress ? "1" : "0")); },
                         [this] { calls.push_back(std::string("release ") + (tool.isPress ? "1" : "0")); });
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) world.Step(1.0f / 60);
    }
};

TEST_F(TouchToolTest, RegistersItselfAndTheButtonReallyIsUnderTheFinger)
{
    EXPECT_EQ(TouchTool::GetInstance(), &tool);
    EXPECT_TRUE(tool.IsPointerOverUI(kOnButton));
    ASSERT_EQ(tool.raycastResults.size(), 1u);
    EXPECT_EQ(tool.raycastResults[0]->Name(), "leftConBtn");
    EXPECT_FALSE(tool.IsPointerOverUI(kOpenArea));
    EXPECT_TRUE(tool.raycastResults.empty());

    // Destroy() is followed by EndFrame() to finish the removal without a full step. The instance
    // pointer must then be null, or a later GetInstance() would hand out a dead tool.
    world.GetScene().Destroy(toolNode);
    world.GetScene().EndFrame();
    EXPECT_EQ(TouchTool::GetInstance(), nullptr);
}

TEST_F(TouchToolTest, AHeldTouchPressesOnceAndReleasesOnceWithTheFlagAlreadySet)
{
    Bind();
    Frames(2);
    EXPECT_TRUE(calls.empty());

    ui.PointerDown(kOpenArea);
    EXPECT_TRUE(tool.isTouch());
    Frames(30);
    // The touch ends up at (360, 360), still clear of the button, so the move must not break the
    // hold or start a second press.
    ui.PointerMove(kOpenArea + Vec2{40, 60});
    Frames(30);
    EXPECT_EQ(calls, (std::vector<std::string>{"press 1"}));
    EXPECT_TRUE(tool.isPress);

    ui.PointerUp(kOpenArea + Vec2{40, 60});
    Frames(5);
    EXPECT_EQ(calls, (std::vector<std::string>{"press 1", "release 0"}));
    EXPECT_FALSE(tool.isPress);
    // The per-frame step never clicks by itself.
    EXPECT_EQ(tool.m_fCurTime, 0.0f);
}

TEST_F(TouchToolTest, TouchesOnTheUiDoNotCountAndSlidingAcrossItSwitches)
{
    Bind();
    ui.PointerDown(kOnButton);
    Frames(10);
    EXPECT_TRUE(calls.empty());
    // This touch never reported a press, so its end must not report a release.
    ui.PointerUp(kOnButton);
    Frames(1);
    EXPECT_TRUE(calls.empty());

    // Off the button, onto it, off again.
    ui.PointerDown(kOpenArea);
    Frames(1);
    // The finger stays down, yet reaching the button ends the press, and leaving it starts a new
    // one within the same touch.
    ui.PointerMove(kOnButton);
    Frames(1);
    ui.PointerMove(kOpenArea);
    Frames(1);
    ui.PointerUp(kOpenArea);
    Frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"press 1", "release 0", "press 1", "release 0"}));
}

TEST_F(TouchToolTest, WithoutCallbacksOnlyTheFlagMoves)
{
    ui.PointerDown(kOpenArea);
    Frames(1);
    EXPECT_TRUE(tool.isPress);
    tool.ExcuteOnPress();
    tool.ExcuteOnRelease();
    tool.ExcuteOnClick();
    // 0.1 s counts as a click, so this takes the click path with no callback bound; the timer must
    // go back to 0 all the same.
    tool.m_fCurTime = 0.1f;
    tool.ClearRecordClick();
    EXPECT_EQ(tool.m_fCurTime, 0.0f);
    ui.PointerUp(kOpenArea);
    Frames(1);
    EXPECT_FALSE(tool.isPress);
}

TEST_F(TouchToolTest, AClickIsAPressShorterThanTheClickTime)
{
    Bind();
    // The limit is exclusive: 0.29 s clicks and 0.3 s does not. The timer is cleared in both
    // cases, so one touch's time never leaks into the next.
    struct Case {
        float recorded;
        bool click;
    } cases[] = {{0.0f, true}, {0.29f, true}, {0.3f, false}, {0.31f, false}, {2.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.recorded));
        calls.clear();
        tool.m_fCurTime = c.recorded;
        tool.ClearRecordClick();
        EXPECT_EQ(calls.size(), c.click ? 1u : 0u);
        EXPECT_EQ(tool.m_fCurTime, 0.0f);
    }

    // RecordClick counts the frame's scaled time.
    world.Time().SetTimeScale(0.5f);
    // 0.2 s at half scale is 0.1 s of game time, and each call adds the current frame's amount: 0
    // + 0.1 + 0.1 = 0.2. At scale 0 the third call adds nothing.
    world.Step(0.2f);
    tool.RecordClick();
    tool.RecordClick();
    EXPECT_NEAR(tool.m_fCurTime, 0.2f, 1e-6f);
    world.Time().SetTimeScale(0);
    world.Step(0.2f);
    tool.RecordClick();
    EXPECT_NEAR(tool.m_fCurTime, 0.2f, 1e-6f);
}

TEST_F(TouchToolTest, ACallbackMayReplaceTheDelegatesWhileItRuns)
{
    int replaced = 0;
    // The press callback replaces the set of delegates it belongs to while it is still running.
    // The first set has no release callback, so a count of 1 can only come from the new one.
    tool.SetDelegete({}, [&] { tool.SetDelegete({}, {}, [&] { ++replaced; }); }, {});
    ui.PointerDown(kOpenArea);
    Frames(1);
    ui.PointerUp(kOpenArea);
    Frames(1);
    EXPECT_EQ(replaced, 1);
}

} // namespace
