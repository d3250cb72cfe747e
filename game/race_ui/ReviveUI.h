#pragma once
// The one revive a race offers: opened by the car's fall past half of the
// track, it counts "3", "2", "1" and gives up by itself after three seconds
// unless the player watches a rewarded video, which resumes the race from
// the last floor touched.

#include "game/ads/VideoRewardReceiver.h"
#include "game/ui/UIBase.h"

#include "engine/scene/NodeHandle.h"

#include <string_view>

namespace engine {
class Node;
class Text;
class UiImage;
} // namespace engine

namespace game {

class ReviveUI : public UIBase, public VideoRewardReceiver {
public:
    static constexpr UIType screenType = UIType::ReviveUI;
    // "tipText": the countdown numbers and "Over!".
    engine::Text* tipText = nullptr;
    // Next whole second to announce.
    int nowCountDownNum = 0;
    // Start value of the countdown, seconds.
    int countDownTimer = 4;
    // Running countdown, seconds of game time.
    float countDownNum = 0;
    bool isCountDown = false;
    // Seconds a tip stays, and how long the current one has been shown.
    float tipsTimer = 1;
    float tipsTimerCount = 0;
    bool openTips = false;
    // "CloseBtn": the decline button.
    engine::NodeHandle cloBtn;

    // Starts the countdown afresh.
    void Show(const UIArgs& args) override;
    // Asks for a rewarded video routed back to this screen.
    void WatchVideo();
    // Gives up: the failure result.
    void OverGame();
    // The video was watched: the race resumes through a new countdown.
    void GetVideoReward() override;

protected:
    void Create() override;
    void Update(float dt) override;

private:
    void ShowTips(std::string_view tips);

    // "ring", when the template has one: the countdown drawn as a closing ring.
    engine::UiImage* ringImg = nullptr;
};

} // namespace game
