#include "game/data/GarageRefresh.h"

#include "game/ui/UIMgr.h"

namespace game {

GarageRefresh* GarageRefresh::Open()
{
    return UIMgr::ins ? dynamic_cast<GarageRefresh*>(UIMgr::ins->GetUI(UIType::MainUI)) : nullptr;
}

} // namespace game
