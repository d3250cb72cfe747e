#pragma once
// Chores the reward panels share: the open garage to refresh after a change,
// a tip, and running a button's operation so that a broken table is logged
// rather than taken down the frame.

#include <functional>
#include <string>
#include <string_view>

namespace game {

class GarageRefresh;

namespace panels {

// The garage when it is open; null otherwise.
GarageRefresh* OpenGarage();
void Tip(const std::string& text);
// Runs op; an exception is logged as an error under where.
void Guarded(std::string_view where, const std::function<void()>& op);

} // namespace panels
} // namespace game
