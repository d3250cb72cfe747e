#include "game/ui/UIResource.h"

#include <cstddef>
#include <cstdint>

namespace game {
namespace {

// The slot of tp in the map; kUITypeCount for a value outside the enumeration.
std::size_t Slot(UIType tp)
{
    const auto index = static_cast<std::int32_t>(tp);
    return index >= 0 && index < kUITypeCount ? static_cast<std::size_t>(index) : std::size_t{kUITypeCount};
}

} // namespace

void UIResource::Register(UIType tp, ScreenMaker make)
{
    if (const std::size_t slot = Slot(tp); slot < makers.size()) makers[slot] = make;
}

UIBase* UIResource::AddComponent(engine::Node& go, UIType tp)
{
    const std::size_t slot = Slot(tp);
    if (slot >= makers.size() || !makers[slot]) return nullptr;
    return &makers[slot](go);
}

} // namespace game
