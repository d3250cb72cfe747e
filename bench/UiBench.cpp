// One UI frame of a garage-sized screen: about 150 widgets (twelve slots
// with cars and labels, a header of texts and buttons, a scrolling list of
// 32 cells), a finger dragging across it, a counter text that changes every
// frame. Measures the event pass with layout plus the draw list, and counts
// the heap allocations a warm frame makes (there should be none).

#include "engine/gui/Button.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/RectMask.h"
#include "engine/gui/ScrollRect.h"
#include "engine/gui/Text.h"
#include "engine/gui/UiImage.h"
#include "engine/gui/UiSystem.h"
#include "engine/world/World.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace bench {
extern std::atomic<long long> allocations;
} // namespace bench
using bench::allocations;

namespace {

using namespace engine;

// Adds a child with its RectTransform in place before other components join it. Returns the
// transform; callers reach the node through GetNode().
RectTransform& Widget(Node& parent, const std::string& name, Vec2 position, Vec2 size)
{
    Node* n = parent.CreateChild(name);
    auto& rt = n->AddComponent<RectTransform>();
    rt.SetSizeDelta(size);
    rt.SetAnchoredPosition(position);
    return rt;
}

// The box is 160 x 40 whatever the text or font size. Returns the Text so that a caller can adjust
// it further or keep its address.
Text& Label(Node& parent, const std::string& name, Vec2 position, const char* text, int size)
{
    auto& t = Widget(parent, name, position, {160, 40}).GetNode().AddComponent<Text>();
    t.SetText(text);
    t.SetFontSize(size);
    t.alignment = TextAnchor::MiddleCenter;
    return t;
}

// Member order matters: ui is initialised from world, so world has to be declared first. coins
// points at a Text inside world and is valid only while that node lives.
struct GarageScreen {
    World world{WorldDef{DG_RES_DIR, 1, nullptr}};
    UiSystem& ui = UiSystem::Install(world);
    Text* coins = nullptr;
    int widgets = 0;

    GarageScreen()
    {
        ui.SetScreenSize(540, 960);
        Node& root = world.GetScene().CreateNode("Canvas");
        root.AddComponent<Canvas>();
        Node& screen = *root.CreateChild("MainUI");
        auto& c = screen.AddComponent<Canvas>();
        c.overrideSorting = true;
        Node& board = Widget(screen, "carPosPanel", {0, -100}, {600, 500}).GetNode();
        for (int s = 0; s < 12; ++s) {
            // Four columns by three rows at a pitch of 150; s / 4 is an integer division on
            // purpose. Slot s = 6 is column 2, row 1: x = -225 + 300 = 75, y = -150 + 150 = 0.
            const Vec2 p{-225.0f + 150 * (s % 4), -150.0f + 150 * (s / 4)};
            Node& slot = Widget(board, "pos" + std::to_string(s + 1), p, {130, 130}).GetNode();
            slot.AddComponent<UiImage>();
            Node& car = Widget(slot, "CarItem", {0, 0}, {110, 110}).GetNode();
            car.AddComponent<UiImage>();
            Widget(car, "ghost", {0, 0}, {110, 110}).GetNode().AddComponent<UiImage>().raycastTarget = false;
            Node& level = Widget(slot, "level", {40, 40}, {40, 40}).GetNode();
            level.AddComponent<UiImage>();
            Label(level, "Text", {0, 0}, "12", 24).raycastTarget = false;
        }
        Node& top = Widget(screen, "top", {0, 480}, {640, 160}).GetNode();
        // Kept because BM_UiFrame rewrites this text every frame.
        coins = &Label(top, "coinText", {-200, 0}, "1.25k", 36);
        coins->effect = TextEffect::Outline;
        for (const char* name : {"diaText", "custText", "perGoldText", "growText", "speedText", "phyText", "phyTimeText"})
            Label(top, name, {0, 0}, "00:00", 28);
        for (const char* name : {"beginBtn", "buyCarBtn", "carChooseBtn", "videoGetBtn", "timeBtn", "guideBtn", "gcBtn"}) {
            Node& b = Widget(screen, name, {0, -450}, {120, 80}).GetNode();
            b.AddComponent<UiImage>();
            b.AddComponent<Button>();
            Label(b, "label", {0, 0}, name, 22);
        }
        Node& view = Widget(screen, "Scroll View", {0, 200}, {600, 200}).GetNode();
        view.AddComponent<UiImage>();
        view.AddComponent<RectMask>();
        auto& scroll = view.AddComponent<ScrollRect>();
        auto& content = Widget(view, "Content", {0, 0}, {32 * 200, 200});
        scroll.content = &content;
        for (int i = 0; i < 32; ++i) {
            // Cell centres run from -3100 (i = 0) to 3100 (i = 31), even about 0. At 200 apart
            // they fill the 6400 width of the content, while the view is 600 wide, so most cells
            // lie outside it.
            Node& cell = Widget(content.GetNode(), std::to_string(i), {-3100.0f + 200 * i, 0}, {180, 180}).GetNode();
            cell.AddComponent<UiImage>();
            Widget(cell, "lock", {0, 0}, {60, 60}).GetNode().AddComponent<UiImage>();
        }
        std::vector<Graphic*> all;
        root.GetComponentsInChildren(all);
        // Counted from the tree, not by hand. The images and texts built above come to 60 in the
        // slots, 8 in the header, 14 in the buttons, 1 for the view and 64 in the cells: 147.
        widgets = static_cast<int>(all.size());
    }
};

void BM_UiFrame(benchmark::State& state)
{
    GarageScreen g;
    UiDrawList list;
    InputFrame input;
    // The UI is given the address of a local, which is destroyed before g; the SetInput(nullptr)
    // at the end takes it back first.
    g.ui.SetInput(&input);
    int frame = 0;
    std::string counter;
    // Room set aside up front, so rebuilding the four characters each frame does not reallocate
    // and show up in allocs/frame.
    counter.reserve(32);
    // Shared by the warm-up and the timed loop, with frame running on across both. The 120 warm
    // frames are two whole drags, so timing starts on a PointerDown.
    auto step = [&] {
        input.BeginFrame();
        // A finger dragging a car across the board, down and up every 60 frames.
        const int phase = frame % 60;
        // x goes from 90 at phase 0 to 90 + 6 * 59 = 444 at phase 59, inside the 540 wide screen.
        const Vec2 p{90.0f + 6 * phase, 560};
        input.events.push_back({phase == 0 ? InputEventType::PointerDown : phase == 59 ? InputEventType::PointerUp
                                                                                       : InputEventType::PointerMove,
                                p, 0});
        counter.assign("1.");
        // Frame 127 gives "1.7k". The digit comes round every ten frames, so the warm-up has
        // already shown all ten texts.
        counter.push_back(static_cast<char>('0' + frame % 10));
        counter.push_back('k');
        g.coins->SetText(counter);
        // The events and the new text go in before the step, and the draw list is built after it,
        // so both belong to the same frame.
        g.ui.Step(1.0f / 60, 1.0f / 60);
        g.ui.BuildDrawList(list);
        ++frame;
    };
    for (int i = 0; i < 120; ++i) step(); // warm: glyphs on their pages, buffers grown
    // Read after the warm-up, so first-use allocations stay out of the figure.
    const long long before = allocations.load();
    long long frames = 0;
    for (auto _ : state) {
        step();
        ++frames;
        benchmark::DoNotOptimize(list.quads.data());
    }
    state.counters["allocs/frame"] = static_cast<double>(allocations.load() - before) / static_cast<double>(frames);
    state.counters["widgets"] = g.widgets;
    state.counters["quads"] = static_cast<double>(list.quads.size());
    g.ui.SetInput(nullptr);
}
BENCHMARK(BM_UiFrame)->Unit(benchmark::kMicrosecond);

} // namespace
