#pragma once
// The reward panels as the automation's "state" reply shows them: the boost
// ladder's next step and wheel fill, the offline gold the offline panel
// showed, the free coins balance and the panels' video service.

#include "engine/automation/StateSections.h"

namespace engine {
class World;
}

namespace game {

engine::StateSections::Json DescribePanels(const engine::World& world);

} // namespace game
