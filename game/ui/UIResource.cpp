#include "game/ui/UIResource.h"

#include "game/ads/BoxRewardUI.h"
#include "game/ads/GetCoinsUI.h"
#include "game/ads/OffLineUI.h"
#include "game/ads/PowerUI.h"
#include "game/ads/TimeItemUI.h"
#include "game/garage/CarChooseUI.h"
#include "game/garage/MainUI.h"
#include "game/race_ui/GameUI.h"
#include "game/race_ui/ResultUI.h"
#include "game/race_ui/ReviveUI.h"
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
    case UIType::CarChooseUI: return &go.AddComponent<CarChooseUI>();
    case UIType::GameUI: return &go.AddComponent<GameUI>();
    case UIType::ResultUI: return &go.AddComponent<ResultUI>();
    case UIType::ReviveUI: return &go.AddComponent<ReviveUI>();
    case UIType::BoxRewardUI: return &go.AddComponent<BoxRewardUI>();
    case UIType::PowerUI: return &go.AddComponent<PowerUI>();
    case UIType::OffLineUI: return &go.AddComponent<OffLineUI>();
    case UIType::TimeItemUI: return &go.AddComponent<TimeItemUI>();
    case UIType::GetCoinsUI: return &go.AddComponent<GetCoinsUI>();
    }
    return nullptr;
}

} // namespace game
