#pragma once
// The energy panel, opened from the garage's energy counter: a rewarded
// video from the free coins panel's video service adds 10 energy, never
// beyond the cap of 30.

#include "game/ui/UIBase.h"

#include <cstddef>
#include <string>

namespace game {

class PowerUI : public UIBase {
public:
    static constexpr UIType screenType = UIType::PowerUI;
    static constexpr int kVideoEnergy = 10;

    void Show(const UIArgs&) override {}
    void WatchVideo();
    void GetVideoReward();

    bool WaitsForVideo() const { return rewardListener != 0; }

protected:
    void Create() override;
    void OnDestroy() override;

private:
    void StopListening();

    std::size_t rewardListener = 0;
};

} // namespace game
