#pragma once
// The free coins panel: pays the gold gathered in the free coins balance,
// five times over after a rewarded video from the panel's own video
// service (RewardedVideoService). Its listener on that service lasts from
// the request to the next reward.

#include "game/ui/UIBase.h"

#include <cstddef>
#include <string>

namespace engine {
class Text;
}

namespace game {

class GetCoinsUI : public UIBase {
public:
    static constexpr UIType screenType = UIType::GetCoinsUI;
    // "goldText": the balance the panel would pay.
    engine::Text* goldText = nullptr;

    void Show(const UIArgs&) override;
    void GetCoins();
    void WatchVideo();
    void WatchVideoReward(const std::string& placement);
    void GetVideoReward();

    // Listening for a reward of the video service.
    bool WaitsForVideo() const { return rewardListener != 0; }

protected:
    void Create() override;
    void OnDestroy() override;

private:
    void Pay(int times);
    void StopListening();

    std::size_t rewardListener = 0;
};

} // namespace game
