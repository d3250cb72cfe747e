#pragma once
// The page's door to the automation protocol: the page's script calls
// window.driftGarage.automation(line) with one JSON request line and gets
// the reply line back, the same lines the desktop reads and writes on its
// standard streams.

#include <functional>
#include <string>
#include <string_view>

namespace engine::web {

using AutomationHandler = std::function<std::string(std::string_view line)>;

// The handler every request goes to from now on; an empty one answers that
// the game is not running.
void ServeAutomation(AutomationHandler handler);

} // namespace engine::web
