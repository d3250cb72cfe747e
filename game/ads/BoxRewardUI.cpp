#include "game/ads/BoxRewardUI.h"

#include "game/ads/PanelSupport.h"
#include "game/ui/UIMgr.h"

#include <any>

namespace game {

void BoxRewardUI::Create()
{
    uiLayer = UILayer::BoxReward;
    uiType = UIType::BoxRewardUI;
    AddBtnClick("watchBtn", [this] { WatchVideo(); });
    AddBtnClick("CloseBtn", [this] { CloseToResult(); });
}

void BoxRewardUI::Show(const UIArgs& args)
{
    const bool* finished = args.empty() ? nullptr : std::any_cast<bool>(&args[0]);
    isFinish = finished && *finished;
}

void BoxRewardUI::WatchVideo() { panels::Tip("Not yet open"); }

void BoxRewardUI::CloseToResult()
{
    if (UIMgr::ins) UIMgr::ins->OpenUI(UIType::ResultUI, {std::any(isFinish)});
    UIBase::Close();
}

} // namespace game
