#include "game/app/GameMgr.h"

#include "game/ui/UIMgr.h"

#include "engine/core/Log.h"

namespace game {

void GameMgr::StartGame(const std::string& carId)
{
    // The track, the car and the HUD arrive with the race; until then a start
    // only takes the loading cover away so the game stays usable.
    engine::log::Info("GameMgr::StartGame(): car {}", carId);
    if (UIMgr::ins) UIMgr::ins->CloseUI(UIType::LoadingUI);
}

void GameMgr::CloseGame()
{
    isPlay = false;
    if (UIMgr::ins) UIMgr::ins->OpenUI(UIType::MainUI);
}

} // namespace game
