/*
 * Gives screens their shared behaviour: a guarded creation step, lookup of child nodes by name,
 * button and pointer binding, closing, and draw order. Awake runs the derived Create and turns an
 * exception into a stored reason, which the manager's Load checks before it calls _init. _init
 * therefore works on a finished screen, binding the close button and applying the layer that
 * Create chose. Closing goes back through UIMgr by type.
 */
#include "game/ui/UIBase.h"

#include "game/ui/UIMgr.h"

#include "engine/core/Log.h"
#include "engine/gui/Button.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/PointerTrigger.h"
#include "engine/scene/Node.h"

#include <stdexcept>
#include <string>

namespace game {

void UIBase::Awake()
{
    try {
        Create();
    } catch (const std::exception& e) {
        // An empty reason means success to UIMgr::Load, so an exception with an empty message gets
        // a substitute text here.
        creationError = e.what();
        if (creationError.empty()) creationError = "an error without a message";
    }
}

void UIBase::Close()
{
    // The node to deactivate is looked up by uiType, so a screen has to carry the type it was
    // opened under.
    if (UIMgr::ins) UIMgr::ins->_CloseUI(uiType);
}

engine::Node* UIBase::FindTf(const engine::Node& root, std::string_view name)
{
    for (std::size_t i = 0; i < root.ChildCount(); ++i)
        if (root.Child(i)->Name() == name) return root.Child(i);
    // Descends only after all direct children have failed to match, so a direct child wins over a
    // deeper node in an earlier sibling's subtree.
    for (std::size_t i = 0; i < root.ChildCount(); ++i)
        if (engine::Node* found = FindTf(*root.Child(i), name)) return found;
    return nullptr;
}

void UIBase::AddBtnClick(std::string_view name, std::function<void()> func)
{
    engine::Node* child = FindTf(GetNode(), name);
    if (!child) return;
    auto* button = child->GetComponent<engine::Button>();
    if (!button)
        throw std::runtime_error("UIBase::AddBtnClick(): child \"" + std::string(name) + "\" of screen \"" + GetNode().Name() +
                                 "\" has no button");
    // Clearing first means a repeated binding replaces the old one instead of firing both; _init
    // thus overrides a "closeBtn" handler bound in Create.
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener(std::move(func));
}

void UIBase::AddBtnClickDown(std::string_view name, std::function<void(engine::PointerEventData&)> func)
{
    if (engine::Node* child = FindTf(GetNode(), name))
        child->AddComponent<engine::PointerTrigger>().AddEntry(engine::PointerTriggerType::PointerDown, std::move(func));
}

void UIBase::AddBtnClickUp(std::string_view name, std::function<void(engine::PointerEventData&)> func)
{
    if (engine::Node* child = FindTf(GetNode(), name))
        child->AddComponent<engine::PointerTrigger>().AddEntry(engine::PointerTriggerType::PointerUp, std::move(func));
}

void UIBase::_init()
{
    // The most derived Close, as a virtual call.
    AddBtnClick("closeBtn", [this] { Close(); });
    SetLayer(uiLayer);
}

void UIBase::SetLayer(UILayer layer)
{
    auto* canvas = GetNode().GetComponent<engine::Canvas>();
    if (!canvas) canvas = &GetNode().AddComponent<engine::Canvas>();
    canvas->overrideSorting = true;
    canvas->sortingLayerName = "UI";
    // Tips (12) gets order 120 and Loading (13) gets 130, so loading covers a tip.
    canvas->sortingOrder = static_cast<int>(layer) * 10;
}

} // namespace game
