#include "game/ui/UIResource.h"

#include "game/garage/MainUI.h"
#include "game/ui/GuideUI.h"
#include "game/ui/LevelUI.h"
#include "game/ui/LoadingUI.h"
#include "game/ui/PauseUI.h"
#include "game/ui/TipsUI.h"

#include "engine/scene/Node.h"

namespace game {

UIBase* UIResource::AddComponent(engine::Node& go, UIType tp)
{
    switch (tp) {
    case UIType::TipsUI: return &go.AddComponent<TipsUI>();
    case UIType::LoadingUI: return &go.AddComponent<LoadingUI>();
    case UIType::GuideUI: return &go.AddComponent<GuideUI>();
    case UIType::LevelUI: return &go.AddComponent<LevelUI>();
    case UIType::PauseUI: return &go.AddComponent<PauseUI>();
    case UIType::MainUI: return &go.AddComponent<MainUI>();
    // Screens whose classes arrive with the garage, the race and the reward panels.
    case UIType::CarChooseUI:
    case UIType::BoxRewardUI:
    case UIType::PowerUI:
    case UIType::OffLineUI:
    case UIType::GameUI:
    case UIType::ResultUI:
    case UIType::TimeItemUI:
    case UIType::ReviveUI:
    case UIType::GetCoinsUI: return nullptr;
    }
    return nullptr;
}

} // namespace game
