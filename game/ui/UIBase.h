#pragma once
// Base of every screen. A screen is one node built from its template under
// "Prefab/UI/"; its class is attached at run time by UIResource, so every
// field starts from its construction default. The creation step (Create)
// runs once, when the class is attached; Show runs on every open.

#include "game/ui/UIType.h"

#include "engine/gui/PointerEventData.h"
#include "engine/scene/Component.h"

#include <any>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Node;
}

namespace game {

using UIArgs = std::vector<std::any>;

// The argument at index if it is there and holds a T; null otherwise, so a
// screen names what it expected instead of failing in a cast.
template <typename T>
const T* UIArg(const UIArgs& args, std::size_t index)
{
    return index < args.size() ? std::any_cast<T>(&args[index]) : nullptr;
}

class UIBase : public engine::Component {
public:
    // Screens are a component family of their own (the engine's families
    // are single digits), so that the screen manager's look-ups, which the
    // race HUD makes every frame, find a screen's class on its node without
    // a dynamic_cast over the node's components.
    static constexpr unsigned char kFamily = 16;
    static UIBase* Of(engine::Component& c) { return c.Family() == kFamily ? static_cast<UIBase*>(&c) : nullptr; }

    // Every screen class also names its type as a constant, screenType, for
    // the typed lookups of UIMgr (GetUI<MainUI>()).
    UILayer uiLayer = UILayer::Main;
    UIType uiType = UIType::MainUI;

    // Fills the screen from the arguments of an open; called on every open,
    // also when the screen is already open.
    virtual void Show(const UIArgs& args) = 0;
    // Closes the screen. Overrides do their own work first and end by
    // calling the base, which deactivates the screen's node.
    virtual void Close();

    // The first node named exactly `name` below root: direct children first,
    // then each child's subtree in child order. Root itself never matches.
    static engine::Node* FindTf(const engine::Node& root, std::string_view name);

    // Makes func the only listener (added by code) of the button on the
    // child `name`; does nothing when there is no such child. Throws when the
    // child has no button.
    void AddBtnClick(std::string_view name, std::function<void()> func);
    // Attaches another pointer trigger to the child `name` with one entry
    // for the finger going down (or up) that calls func; does nothing when
    // there is no such child.
    void AddBtnClickDown(std::string_view name, std::function<void(engine::PointerEventData&)> func);
    void AddBtnClickUp(std::string_view name, std::function<void(engine::PointerEventData&)> func);

    // Binds "closeBtn" to Close, then applies the screen's layer.
    void _init();
    // Why the creation step stopped (it names the missing or broken child);
    // empty when it ran to the end. A screen with a reason is half built:
    // the screen manager discards it instead of opening it.
    const std::string& CreationError() const { return creationError; }
    // The screen's canvas draws on its own, at order layer x 10.
    void SetLayer(UILayer layer);

protected:
    UIBase() : Component(kFamily) {}

    // The screen's creation step: sets uiLayer and uiType, finds its
    // children and binds its buttons.
    virtual void Create() = 0;

private:
    // A failing creation step stops there and keeps its reason for the
    // screen manager, which refuses the screen.
    void Awake() final;

    std::string creationError;
};

} // namespace game
