#pragma once
// The offline earnings panel, opened at start-up when gold was earned while
// the game was closed. Every way out pays that gold exactly once: five
// times after a rewarded video (routed back with code 4), three times with
// the claim button, the plain amount when the panel is simply closed.

#include "game/ads/VideoRewardReceiver.h"
#include "game/ui/UIBase.h"

#include "engine/core/Decimal.h"

namespace engine {
class Text;
}

namespace game {

class OffLineUI : public UIBase, public VideoRewardReceiver {
public:
    static constexpr UIType screenType = UIType::OffLineUI;
    engine::Text* goldText = nullptr;
    // The gold has been paid with a bonus in this showing.
    bool isGetAward = false;
    // The offline gold the panel showed when it last opened.
    engine::Decimal shownGold;

    void Show(const UIArgs&) override;
    void GetReward();
    void WatchVideo();
    void GetVideoReward() override;
    void Close() override;

protected:
    void Create() override;

private:
    void Pay(int times);
};

} // namespace game
