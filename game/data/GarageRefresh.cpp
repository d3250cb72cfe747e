#include "game/data/GarageRefresh.h"

#include "game/ui/UIMgr.h"

namespace game {

GarageRefresh* GarageRefresh::Open()
{
    UIBase* screen = UIMgr::ins ? UIMgr::ins->GetUI(UIType::MainUI) : nullptr;
    if (!screen) return nullptr;
    // The player data asks every frame. Casting across from the screen base
    // walks the class tree; comparing the two complete objects' addresses
    // does not, and the screen open is nearly always the one made last.
    if (latest && dynamic_cast<void*>(latest) == dynamic_cast<void*>(screen)) return latest;
    return dynamic_cast<GarageRefresh*>(screen);
}

} // namespace game
