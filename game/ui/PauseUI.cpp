#include "game/ui/PauseUI.h"

#include "game/ui/RaceFlow.h"
#include "game/ui/SoundSwitches.h"

#include "engine/world/World.h"

namespace game {

namespace {
void ResumeTime() { engine::World::Current().Time().SetTimeScale(1); }
} // namespace

void PauseUI::Create()
{
    uiLayer = UILayer::PauseUI;
    uiType = UIType::PauseUI;
    AddBtnClick("btn1", [this] { StartGame(); });
    AddBtnClick("btn2", [this] { BackHome(); });
    SoundSwitches::Bind(*this);
}

void PauseUI::Show(const UIArgs&) { SoundSwitches::Refresh(*this); }

void PauseUI::StartGame()
{
    ResumeTime();
    Close();
}

void PauseUI::BackHome()
{
    if (RaceFlow::ins) RaceFlow::ins->CloseGame();
    ResumeTime();
    Close();
}

void PauseUI::Close()
{
    ResumeTime();
    UIBase::Close();
}

} // namespace game
