/*
 * Wires the quit question's buttons: one requests the application's quit, the other closes the
 * screen, restoring the time scale first.
 */
#include "game/ui/LevelUI.h"

#include "engine/world/World.h"

namespace game {

void LevelUI::Create()
{
    uiLayer = UILayer::LevelUI;
    uiType = UIType::LevelUI;
    AddBtnClick("btn1", [this] { QuitGame(); });
    AddBtnClick("btn2", [this] { KeepGame(); });
}

void LevelUI::QuitGame() { GetWorld().App().RequestQuit(); }

void LevelUI::Close()
{
    GetWorld().Time().SetTimeScale(1);
    UIBase::Close();
}

} // namespace game
