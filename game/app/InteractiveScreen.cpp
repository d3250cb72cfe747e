/*
 * Answers from the storage flag and the open screens what the player can act on, creating and
 * changing nothing; the checks run from most to least blocking, and the first match decides.
 */
#include "game/app/InteractiveScreen.h"

#include "game/data/DBMgr.h"
#include "game/race_ui/GameUI.h"
#include "game/ui/UIMgr.h"

#include "engine/scene/Node.h"

namespace game {

InteractiveScreen FindInteractiveScreen()
{
    // DBMgr::Ins() would create the manager; asking must not change anything.
    const UIMgr* ui = UIMgr::ins;
    if (!ui || !DBMgr::ins || !DBMgr::ins->isInit) return InteractiveScreen::None;
    // The loading screen outranks what lies under it: with LoadingUI and MainUI both open the
    // answer is None.
    if (ui->GetUI(UIType::LoadingUI)) return InteractiveScreen::None;
    if (ui->GetUI(UIType::MainUI)) return InteractiveScreen::Garage;
    if (const auto* hud = ui->GetUI<GameUI>(); hud && hud->guideBtn && hud->guideBtn->ActiveInHierarchy())
        return InteractiveScreen::FirstRace;
    return InteractiveScreen::None;
}

std::string_view InteractiveScreenName(InteractiveScreen screen)
{
    switch (screen) {
    case InteractiveScreen::Garage: return "garage";
    case InteractiveScreen::FirstRace: return "first-race";
    case InteractiveScreen::None: break;
    }
    return "none";
}

} // namespace game
