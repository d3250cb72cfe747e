/*
 * Checks how presses, moves and releases turn into clicks, drags and trigger callbacks. Most tests
 * build widgets whose listeners count or log, send pointer calls for one or more finger numbers,
 * and compare the counts or the order of the log. One test instead queues events in an InputFrame
 * and lets World::Step deliver them. A press is remembered until its release, so later moves and
 * the release are judged against the node first pressed.
 */
#include "GuiFixture.h"

#include "engine/gui/CanvasGroup.h"
#include "engine/gui/PointerTrigger.h"

#include <string>
#include <vector>

namespace gui_test {
namespace {

using engine::Node;
using engine::PointerEventData;
using engine::Vec2;

class PointerEventsTest : public GuiFixture {};

// Drag handlers that record what they see, like a car on the garage board.
struct DragProbe : engine::RectTransform, engine::BeginDragHandler, engine::DragHandler, engine::EndDragHandler {
    // Since the probe is itself a RectTransform, adding it gives the node its rectangle and its
    // drag handlers at once. Callbacks append here in the order they arrive.
    std::vector<std::string> log;
    std::string droppedOn;
    void OnBeginDrag(PointerEventData&) override { log.push_back("begin"); }
    void OnDrag(PointerEventData&) override { log.push_back("drag"); }
    void OnEndDrag(PointerEventData& d) override
    {
        log.push_back("end");
        droppedOn = d.pointerCurrentRaycast ? d.pointerCurrentRaycast->Name() : "";
    }
};

TEST_F(PointerEventsTest, ClickNeedsPressAndReleaseOnTheSameButton)
{
    auto& a = Box(canvasNode, "a", {-100, 0}, {100, 100}).GetNode().AddComponent<engine::Button>();
    auto& b = Box(canvasNode, "b", {100, 0}, {100, 100}).GetNode().AddComponent<engine::Button>();
    // The label covers the middle 40 x 40 of a and is itself a target, so a press at (-100, 0)
    // lands on the label and the click has to reach the button on its parent.
    Box(a.GetNode(), "label", {0, 0}, {40, 40});
    int clicksA = 0, clicksB = 0;
    a.onClick.AddListener([&] { ++clicksA; });
    b.onClick.AddListener([&] { ++clicksB; });
    ui.Layout();

    struct Case {
        const char* what;
        Vec2 down, up;
        int a, b;
    } cases[] = {
        {"press and release on a", {-100, 0}, {-90, 10}, 1, 0},
        {"on a's child label: bubbles to a", {-100, 0}, {-100, 0}, 1, 0},
        {"press a, release on b", {-100, 0}, {100, 0}, 0, 0},
        {"press a, release on nothing", {-100, 0}, {0, 300}, 0, 0},
        {"press nothing, release on b", {0, 300}, {100, 0}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clicksA = clicksB = 0;
        ui.PointerDown(Screen(c.down));
        ui.PointerUp(Screen(c.up));
        EXPECT_EQ(clicksA, c.a);
        EXPECT_EQ(clicksB, c.b);
    }

    // Not interactable: no click, and the press does not fall through to
    // the button underneath.
    auto& under = Box(canvasNode, "under", {0, -300}, {200, 200}).GetNode().AddComponent<engine::Button>();
    auto& over = Box(canvasNode, "over", {0, -300}, {100, 100}).GetNode().AddComponent<engine::Button>();
    int underClicks = 0, overClicks = 0;
    under.onClick.AddListener([&] { ++underClicks; });
    over.onClick.AddListener([&] { ++overClicks; });
    // Over lies in front of under and fills its middle, and under stays interactable throughout. A
    // sum of zero therefore means that over took the tap and dropped it.
    over.interactable = false;
    Tap({0, -300});
    EXPECT_EQ(overClicks + underClicks, 0);
    over.interactable = true;
    // The button's own flag is back on, so here the group alone has to block the click.
    over.GetNode().AddComponent<engine::CanvasGroup>().interactable = false;
    Tap({0, -300});
    EXPECT_EQ(overClicks + underClicks, 0);
}

TEST_F(PointerEventsTest, ListenersCanBeReplacedEvenFromInsideAClick)
{
    auto& button = Box(canvasNode, "closeBtn", {0, 0}, {100, 100}).GetNode().AddComponent<engine::Button>();
    std::vector<std::string> calls;
    button.onClick.AddListener([&] { calls.push_back("old"); });
    // Rebinding clears what code added and leaves the new handler alone.
    button.onClick.RemoveAllListeners();
    button.onClick.AddListener([&] {
        calls.push_back("first");
        // This removes the handler that is still running. The next line uses button through that
        // handler's captures, so the event must keep the handler alive until it returns.
        button.onClick.RemoveAllListeners();
        button.onClick.AddListener([&] { calls.push_back("second"); });
    });
    ui.Layout();
    Tap({0, 0});
    Tap({0, 0});
    // The handler added during the first tap must wait for the second; had it also run in the tap
    // that added it, "second" would be logged twice.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
}

TEST_F(PointerEventsTest, PressedLookShowsOnlyWhileTheFingerIsOverTheButton)
{
    auto& image = Box(canvasNode, "btn", {0, 0}, {100, 100});
    auto& button = image.GetNode().AddComponent<engine::Button>();
    engine::UiDrawList list;
    // Rebuilds the list on each call, so the tint reflects the latest pointer step. The button's
    // picture is the only image on the canvas, which makes it quad 0.
    auto tint = [&] {
        ui.BuildDrawList(list);
        return list.quads.at(0).color.r;
    };
    EXPECT_FLOAT_EQ(tint(), 1);
    ui.PointerDown(Screen({0, 0}));
    EXPECT_FLOAT_EQ(tint(), button.pressedColor.r);
    // Leaving to x = 200, past the edge at 50, drops the pressed tint, but the press itself lives
    // on: coming back to x = 10 without a new PointerDown shows it again.
    ui.PointerMove(Screen({200, 0}));
    EXPECT_FLOAT_EQ(tint(), 1);
    ui.PointerMove(Screen({10, 0}));
    EXPECT_FLOAT_EQ(tint(), button.pressedColor.r);
    ui.PointerUp(Screen({10, 0}));
    EXPECT_FLOAT_EQ(tint(), 1);
    button.interactable = false;
    EXPECT_FLOAT_EQ(tint(), button.disabledColor.r);

    // The scale punch draws smaller but keeps the whole button touchable.
    button.interactable = true;
    button.transition = engine::ButtonTransition::Scale;
    // Scaled down, the 100 wide picture is drawn 90 wide, from -45 to 45. The finger then moves to
    // 48, outside the drawn picture but inside the button's 50, and the press must hold.
    ui.PointerDown(Screen({45, 0}));
    ui.BuildDrawList(list);
    EXPECT_NEAR(list.quads.at(0).corners[1].x - list.quads.at(0).corners[0].x, 90, 1e-3f);
    ui.PointerMove(Screen({48, 0}));
    EXPECT_TRUE(button.IsPressed());
    ui.PointerUp(Screen({48, 0}));
}

TEST_F(PointerEventsTest, PointerTriggersFireDownAndUpWhereverTheFingerIsReleased)
{
    // Two drift controls held by two fingers at once.
    std::vector<std::string> log;
    for (const char* name : {"leftConBtn", "rightConBtn"}) {
        Node& n = Box(canvasNode, name, {name[0] == 'l' ? -200.0f : 200.0f, -400}, {200, 200}).GetNode();
        n.AddComponent<engine::Button>();
        auto& down = n.AddComponent<engine::PointerTrigger>();
        down.AddEntry(engine::PointerTriggerType::PointerDown, [&log, name](PointerEventData&) { log.push_back(std::string(name) + " down"); });
        auto& up = n.AddComponent<engine::PointerTrigger>();
        up.AddEntry(engine::PointerTriggerType::PointerUp, [&log, name](PointerEventData&) { log.push_back(std::string(name) + " up"); });
    }
    ui.Layout();
    ui.PointerDown(Screen({-200, -400}), 0);
    ui.PointerDown(Screen({200, -400}), 1);
    // Finger 0 slides far off leftConBtn before lifting, yet its up goes to leftConBtn, where it
    // went down. Finger 1 stays held meanwhile, so its up comes last.
    ui.PointerMove(Screen({0, 200}), 0);
    ui.PointerUp(Screen({0, 200}), 0);
    ui.PointerUp(Screen({200, -400}), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"leftConBtn down", "rightConBtn down", "leftConBtn up", "rightConBtn up"}));
}

TEST_F(PointerEventsTest, DragEndReportsTheObjectUnderTheFingerAtRelease)
{
    Node& board = *canvasNode.CreateChild("carPosPanel");
    board.AddComponent<engine::RectTransform>().SetSizeDelta({640, 400});
    Box(board, "pos1", {-200, 0}, {120, 120});
    Box(board, "pos2", {200, 0}, {120, 120});
    Node& car = *board.Find("pos1")->CreateChild("CarItem");
    auto& probe = car.AddComponent<DragProbe>();
    probe.SetSizeDelta({100, 100});
    car.AddComponent<engine::UiImage>();
    // The ghost follows the finger but is no target.
    auto& ghost = Box(car, "ghost", {0, 0}, {100, 100});
    ghost.raycastTarget = false;
    ui.Layout();

    // Below the threshold nothing starts.
    ui.PointerDown(Screen({-200, 0}));
    ui.PointerMove(Screen({-195, 0}));
    ui.PointerUp(Screen({-195, 0}));
    EXPECT_TRUE(probe.log.empty());

    struct Case {
        Vec2 to;
        const char* target;
    } cases[] = {{{200, 0}, "pos2"}, {{-200, 0}, "CarItem"}, {{0, 300}, ""}};
    for (const auto& c : cases) {
        probe.log.clear();
        ghost.GetNode().SetLocalPosition({0, 0, 0});
        ui.PointerDown(Screen({-200, 0}));
        // This move of 50 units passes the threshold and gives begin and the first drag; the move
        // to the target gives the second drag, and the release gives end.
        ui.PointerMove(Screen({-150, 0}));
        // Ghost's position is local to the car, whose centre is at canvas x -200. Adding 200 puts
        // ghost right under the finger: for pos2, 200 + 200 = 400 local is 200 on the canvas. It
        // must still not be reported as the drop target.
        ghost.GetNode().SetLocalPosition({c.to.x + 200, c.to.y, 0});
        ui.PointerMove(Screen(c.to));
        ui.PointerUp(Screen(c.to));
        EXPECT_EQ(probe.droppedOn, c.target);
        EXPECT_EQ(probe.log, (std::vector<std::string>{"begin", "drag", "drag", "end"}));
    }
}

TEST_F(PointerEventsTest, ADragTakenByAnAncestorCancelsTheClickOfTheButtonItStartedOn)
{
    Node& list = *canvasNode.CreateChild("Scroll View");
    auto& probe = list.AddComponent<DragProbe>();
    probe.SetSizeDelta({600, 300});
    auto& cell = Box(list, "cell", {0, 0}, {100, 100}).GetNode().AddComponent<engine::Button>();
    int clicks = 0;
    cell.onClick.AddListener([&] { ++clicks; });
    ui.Layout();
    // The release at x = 30 is still over cell, which reaches to 50, so the click is missing
    // because of the drag and not because the finger left the button.
    Drag({0, 0}, {30, 0});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(probe.log.front(), "begin");
    EXPECT_FALSE(cell.IsPressed());
    Tap({0, 0});
    EXPECT_EQ(clicks, 1);
}

TEST_F(PointerEventsTest, ADestroyedTargetIsForgottenMidGesture)
{
    auto& carImage = Box(canvasNode, "CarItem", {0, 0}, {100, 100});
    auto& button = carImage.GetNode().AddComponent<engine::Button>();
    int clicks = 0;
    button.onClick.AddListener([&] { ++clicks; });
    ui.Layout();
    ui.PointerDown(Screen({0, 0}));
    world.GetScene().Destroy(carImage.GetNode());
    world.Step(1.0f / 60);
    // The pointer's record remains while the finger is down; only its press target is cleared.
    // carImage and button are not used after the step, since their node was destroyed.
    EXPECT_EQ(ui.Pointer(0)->pointerPress, nullptr);
    ui.PointerUp(Screen({0, 0}));
    EXPECT_EQ(clicks, 0);
}

TEST_F(PointerEventsTest, TheFramesInputEventsAreDispatchedInTheUiPhase)
{
    auto& button = Box(canvasNode, "beginBtn", {0, 0}, {100, 100}).GetNode().AddComponent<engine::Button>();
    int clicks = 0;
    button.onClick.AddListener([&] { ++clicks; });
    engine::InputFrame input;
    ui.SetInput(&input);
    input.events.push_back({engine::InputEventType::PointerDown, Screen({0, 0}), 0});
    world.Step(1.0f / 60);
    input.BeginFrame();
    input.events.push_back({engine::InputEventType::PointerUp, Screen({5, 5}), 0});
    world.Step(1.0f / 60);
    EXPECT_EQ(clicks, 1);
    // The input frame is a local and the UI system belongs to the fixture, which lives longer, so
    // the pointer is taken back before input goes out of scope.
    ui.SetInput(nullptr);
}

// The HUD asks every frame for the first finger down: the lowest number
// among fingers 0 to kMaxPointers - 1 still down, whatever order they went
// down and up in, and with a finger numbered past the range holding a slot.
TEST_F(PointerEventsTest, TheLowestFingerDownIsTheFirstOneOfThoseStillDown)
{
    const int kPast = engine::UiSystem::kMaxPointers + 1;
    struct Step {
        bool down;
        int finger;
    };
    const std::vector<std::vector<Step>> plays = {
        {{true, 3}, {true, 1}, {true, 5}, {false, 1}, {false, 3}, {false, 5}},
        {{true, kPast}, {true, 7}, {false, 7}, {true, 0}, {true, 2}, {false, 0}, {false, 2}, {false, kPast}},
        {{true, 6}, {true, 4}, {false, 6}, {true, 6}, {false, 4}, {true, 2}, {false, 2}, {false, 6}},
    };
    for (std::size_t p = 0; p < plays.size(); ++p) {
        // A plain model of which fingers are down. Finger kPast is stored too, hence the size
        // kPast + 1, but the scan below stops before kMaxPointers, so it is never the expected
        // answer.
        std::vector<bool> held(static_cast<std::size_t>(kPast) + 1, false);
        for (std::size_t i = 0; i < plays[p].size(); ++i) {
            const Step step = plays[p][i];
            // No widget is built in this test, so these fingers press empty screen and must still
            // count as down.
            const Vec2 at = Screen({static_cast<float>(10 * step.finger), static_cast<float>(i)});
            if (step.down) ui.PointerDown(at, step.finger);
            else ui.PointerUp(at, step.finger);
            held[static_cast<std::size_t>(step.finger)] = step.down;
            int lowest = -1;
            for (int f = 0; f < engine::UiSystem::kMaxPointers && lowest < 0; ++f)
                if (held[static_cast<std::size_t>(f)]) lowest = f;
            const PointerEventData* got = ui.LowestPointer();
            SCOPED_TRACE("play " + std::to_string(p) + ", step " + std::to_string(i));
            if (lowest < 0) {
                EXPECT_EQ(got, nullptr);
            } else {
                ASSERT_NE(got, nullptr);
                EXPECT_EQ(got, ui.Pointer(lowest));
            }
        }
    }
}

} // namespace
} // namespace gui_test
