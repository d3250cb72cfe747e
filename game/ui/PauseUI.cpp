/*
 * Runs the pause menu: one button resumes the race, the other tears it down through RaceFlow, and
 * both end in Close, which restores the time scale.
 */
#include "game/ui/PauseUI.h"

#include "game/ui/RaceFlow.h"
#include "game/ui/SoundSwitches.h"

#include "engine/world/World.h"

namespace game {

namespace {
void ResumeTime(engine::World& world) { world.Time().SetTimeScale(1); }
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
    ResumeTime(GetWorld());
    Close();
}

void PauseUI::BackHome()
{
    // ins is null while no race controller is registered; the menu still closes then.
    if (RaceFlow::ins) RaceFlow::ins->CloseGame();
    ResumeTime(GetWorld());
    Close();
}

void PauseUI::Close()
{
    ResumeTime(GetWorld());
    UIBase::Close();
}

} // namespace game
