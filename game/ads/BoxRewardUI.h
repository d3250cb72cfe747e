#pragma once
// The reward box shown at the end of every fifth won race, before the result
// screen. "watchBtn" opens it through a rewarded video (reward routing code
// kBoxRewardIndex); the box then pays its prize (BoxPrize.h) once and
// reveals it: the box swells and turns into the prize's icon while the line
// below names the prize, and the prize flies from the box into its counter
// ("coinBox", "diaBox" or "energyBox" at the top; the pictures are
// "prizeFly"'s children). "CloseBtn" goes on to the result screen with the
// race's outcome, opened or not; "closeBtn" (the base Close) only closes the
// box.

#include "game/ads/BoxPrize.h"
#include "game/ads/VideoRewardReceiver.h"
#include "game/ui/UIBase.h"

#include "engine/scene/NodeHandle.h"

#include <optional>

namespace engine {
class Node;
struct Sprite;
class Text;
class UiImage;
} // namespace engine

namespace game {

class FlyPictures;

class BoxRewardUI : public UIBase, public VideoRewardReceiver {
public:
    static constexpr UIType screenType = UIType::BoxRewardUI;
    // GameMgr::admobIndex while the box's video plays.
    static constexpr int kBoxRewardIndex = 5;
    // Seconds the reveal lasts.
    static constexpr float kRevealSeconds = 0.6f;
    // Pictures that fly to the counter, whatever the amount.
    static constexpr int kFlyingPictures = 10;

    // The race was won; handed on to the result screen.
    bool isFinish = false;
    // The stage whose win handed out this box, read when it is shown.
    int stageWon = 0;
    // The prize paid, once the box is open.
    std::optional<BoxPrize> prize;

    // args[0], when given, is a bool.
    void Show(const UIArgs& args) override;
    void WatchVideo();
    // The video has been watched: pays the prize, once per box shown.
    void GetVideoReward() override;
    // Opens the result screen with isFinish, then closes the box. Not the
    // virtual Close, which closes the box and nothing else.
    void CloseToResult();

    void Update(float dt) override;

    // "prizeFly": the prize's pictures on their way to the counter.
    FlyPictures* prizeFly = nullptr;

protected:
    void Create() override;

private:
    // The counters show the player's gold, diamonds and energy now.
    void ShowCounters();
    // The counter a prize of this kind goes to, and its icon.
    engine::Node* CounterIcon(BoxPrize::Kind kind) const;
    // The prize's pictures leave the box for their counter.
    void FlyPrize(const engine::Sprite* picture);

    engine::NodeHandle box;
    engine::NodeHandle glow;
    engine::UiImage* boxImage = nullptr;
    engine::Text* desText = nullptr;
    engine::NodeHandle watchBtn;
    const engine::Sprite* closedSprite = nullptr;
    engine::Text* coinText = nullptr;
    engine::Text* diaText = nullptr;
    engine::Text* energyText = nullptr;
    engine::NodeHandle coinIcon;
    engine::NodeHandle diaIcon;
    engine::NodeHandle energyIcon;
    // Seconds into the reveal; negative when none is playing.
    float revealTime = -1;
};

} // namespace game
