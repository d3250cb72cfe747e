#pragma once
// Looking up the children a race screen cannot work without. A missing child
// is a broken template: the error names the screen's template and the child,
// and the screen's creation step stops there.

#include "game/ui/UIBase.h"

#include "engine/scene/Node.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace game::screen_parts {

enum class Depth { Direct, Any };

inline engine::Node& RequireNode(UIBase& screen, std::string_view child, Depth depth, std::string_view who)
{
    engine::Node* found = depth == Depth::Direct ? screen.GetNode().Find(child) : UIBase::FindTf(screen.GetNode(), child);
    if (!found)
        throw std::runtime_error(std::string(who) + ": template \"Prefab/UI/" + screen.GetNode().Name() + "\" has no " +
                                 (depth == Depth::Direct ? "direct child \"" : "child \"") + std::string(child) + "\"");
    return *found;
}

template <typename T>
T& Require(UIBase& screen, std::string_view child, Depth depth, std::string_view who, std::string_view kind)
{
    engine::Node& node = RequireNode(screen, child, depth, who);
    T* component = node.GetComponent<T>();
    if (!component)
        throw std::runtime_error(std::string(who) + ": child \"" + std::string(child) + "\" of template \"Prefab/UI/" +
                                 screen.GetNode().Name() + "\" has no " + std::string(kind));
    return *component;
}

} // namespace game::screen_parts
