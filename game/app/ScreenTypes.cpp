/*
 * Binds UIType values to screen classes through a template argument, so the factory can be asked
 * for a screen by its type. The classes come from the ads, garage, race_ui and ui folders, and
 * pulling them together here keeps that knowledge in app.
 */
#include "game/app/ScreenTypes.h"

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
#include "game/ui/UIResource.h"

namespace game {

// The factory is filled in place and nothing is returned. A new screen type needs its header above
// and its own line below.
void RegisterScreenTypes(UIResource& factory)
{
    factory.Register<TipsUI>(UIType::TipsUI);
    factory.Register<LoadingUI>(UIType::LoadingUI);
    factory.Register<GuideUI>(UIType::GuideUI);
    factory.Register<LevelUI>(UIType::LevelUI);
    factory.Register<PauseUI>(UIType::PauseUI);
    factory.Register<MainUI>(UIType::MainUI);
    factory.Register<CarChooseUI>(UIType::CarChooseUI);
    factory.Register<GameUI>(UIType::GameUI);
    factory.Register<ResultUI>(UIType::ResultUI);
    factory.Register<ReviveUI>(UIType::ReviveUI);
    factory.Register<BoxRewardUI>(UIType::BoxRewardUI);
    factory.Register<PowerUI>(UIType::PowerUI);
    factory.Register<OffLineUI>(UIType::OffLineUI);
    factory.Register<TimeItemUI>(UIType::TimeItemUI);
    factory.Register<GetCoinsUI>(UIType::GetCoinsUI);
}

} // namespace game
