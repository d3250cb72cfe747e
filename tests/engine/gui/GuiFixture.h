#pragma once
// A fresh World with a UI system on the design screen (640 x 1136, one
// canvas unit per pixel) and one root canvas, plus builders for widgets.

#include "engine/gui/Button.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/UiImage.h"
#include "engine/gui/UiSystem.h"
#include "engine/scene/Node.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <string>

namespace gui_test {

class GuiFixture : public ::testing::Test {
protected:
    engine::World world{engine::WorldDef{DG_RES_DIR, 1, nullptr}};
    engine::UiSystem& ui = engine::UiSystem::Install(world);
    engine::Node& canvasNode = world.GetScene().CreateNode("Canvas");
    engine::Canvas& canvas = canvasNode.AddComponent<engine::Canvas>();

    // A node with a rect transform under parent, centred on its anchor.
    engine::RectTransform& Rect(engine::Node& parent, std::string name, engine::Vec2 position, engine::Vec2 size,
                                engine::Vec2 anchor = {0.5f, 0.5f})
    {
        engine::Node* n = parent.CreateChild(std::move(name));
        auto& rt = n->AddComponent<engine::RectTransform>();
        rt.SetAnchors(anchor, anchor);
        rt.SetSizeDelta(size);
        rt.SetAnchoredPosition(position);
        return rt;
    }
    // The same with an image on it.
    engine::UiImage& Box(engine::Node& parent, std::string name, engine::Vec2 position, engine::Vec2 size)
    {
        return Rect(parent, std::move(name), position, size).GetNode().AddComponent<engine::UiImage>();
    }

    // Canvas units on the design screen to screen pixels (y down, centred).
    static engine::Vec2 Screen(engine::Vec2 canvasPoint) { return {320 + canvasPoint.x, 568 - canvasPoint.y}; }

    void Tap(engine::Vec2 canvasPoint)
    {
        ui.PointerDown(Screen(canvasPoint));
        ui.PointerUp(Screen(canvasPoint));
    }
    void Drag(engine::Vec2 from, engine::Vec2 to, int steps = 4)
    {
        ui.PointerDown(Screen(from));
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / steps;
            ui.PointerMove(Screen({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}));
        }
        ui.PointerUp(Screen(to));
    }
};

} // namespace gui_test
