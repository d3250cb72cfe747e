#include "game/garage/MainUI.h"

namespace game {

void MainUI::Create()
{
    uiLayer = UILayer::Main;
    uiType = UIType::MainUI;
}

void MainUI::Show(const UIArgs& /*args*/) {}

void MainUI::CarIncome()
{
    // Filled by the garage board.
}

void MainUI::ResetPerGoldText()
{
    // Filled by the garage board.
}

void MainUI::UpdateUnlockCarPos()
{
    // Filled by the garage board.
}

void MainUI::ResetTimeItemText()
{
    // Filled by the garage screen's header.
}

} // namespace game
