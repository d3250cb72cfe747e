#pragma once
// The income boost panel: a ladder of steps from the "proceed" table, each
// adding seconds of double or triple garage income. A step costs 3
// diamonds or a rewarded video (routed back with code 3); the wheel shows
// the boost time left against the whole ladder and follows the countdown
// while the panel is open.

#include "game/ads/VideoRewardReceiver.h"
#include "game/ui/UIBase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Text;
class UiImage;
} // namespace engine

namespace game {

class TimeItemUI : public UIBase, public VideoRewardReceiver {
public:
    static constexpr UIType screenType = UIType::TimeItemUI;
    static constexpr int kStepPrice = 3;

    // One row of "proceed".
    struct Step {
        int time = 0;
        int rate = 0;
    };

    engine::Text* timeText = nullptr;
    engine::Text* timeDesText = nullptr;
    engine::Text* rateText = nullptr;
    engine::UiImage* speedImg = nullptr;
    // Seconds of the whole ladder; 0 until the creation step.
    std::int32_t totalSecodes = 0;

    void Show(const UIArgs&) override;
    // The step a purchase would buy now, 1-based; the row count + 1 when
    // the boost is full.
    int CaulateNowAddNum();
    void CaulateTotalSeconds();
    void ResetUIWheel();
    void AddSpeedTime();
    void WatchVideo();
    void GetVideoReward() override;

    // The rows of "proceed" in order, read on first use. Throws naming the
    // table, row and column when a row is missing or a cell is no integer.
    const std::vector<Step>& Steps();
    // The step for s seconds of boost left over the given ladder.
    static int NextStep(double s, const std::vector<Step>& steps);
    // The wheel's fill now: boost seconds left over the whole ladder.
    float WheelFill() const;

protected:
    void Create() override;
    void Update(float dt) override;

private:
    // Adds step n's seconds: the shared end of buying and of the video.
    void GiveStep(int n);

    std::vector<Step> steps;
    bool stepsRead = false;
    // Reused every frame, so the wheel's texts allocate nothing.
    std::string scratch;
};

} // namespace game
