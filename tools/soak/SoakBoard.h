#pragma once
// What a finger on the garage needs to find: the player data, the open
// garage, and the car or gift box standing on a slot. Each throws
// SoakFailure, naming `who`, when the game is not where the caller expects.

#include "SoakGame.h"

#include "game/data/PlayerDate.h"
#include "game/garage/MainUI.h"

#include "engine/scene/Node.h"

#include <string>

namespace soak {

inline game::PlayerDate& PlayerData(const char* who)
{
    if (!game::PlayerDate::ins) throw SoakFailure(std::string(who) + ": the start scene has no PlayerDate");
    return *game::PlayerDate::ins;
}

inline game::MainUI& OpenGarage(const char* who)
{
    game::MainUI* main = game::MainUI::Opened();
    if (!main) throw SoakFailure(std::string(who) + ": the garage is not open");
    return *main;
}

// The item of that kind on the slot, or null; one being destroyed this
// frame no longer counts.
template <typename T>
T* OnSlot(const engine::Node& slot)
{
    for (std::size_t i = 0; i < slot.ChildCount(); ++i) {
        engine::Node* child = slot.Child(i);
        if (child->IsDestroyed()) continue;
        if (T* item = child->GetComponent<T>()) return item;
    }
    return nullptr;
}

} // namespace soak
