#pragma once
// The end of a race: on a win it pays the stage's diamond reward (once more
// for a rewarded video), on a loss it shows the failure panel. Its buttons
// go back to the garage or straight on to the next race.

#include "game/ads/VideoRewardReceiver.h"
#include "game/ui/UIBase.h"

#include "engine/scene/NodeHandle.h"

namespace engine {
class Button;
class Node;
class Text;
} // namespace engine

namespace game {

class FlyPictures;

class ResultUI : public UIBase, public VideoRewardReceiver {
public:
    static constexpr UIType screenType = UIType::ResultUI;
    // "coinText", "diaText": the player's gold and diamonds.
    engine::Text* goldText = nullptr;
    engine::Text* diaText = nullptr;
    // "Text1": the stage line; "Text2": "Win" or "Failed"; "Text3": the hint.
    engine::Text* customText = nullptr;
    engine::Text* desSFText = nullptr;
    engine::Text* desText = nullptr;
    // "awardText": the diamond award.
    engine::Text* awardText = nullptr;
    // "diaFly": the diamonds that fly from the award to the counter.
    FlyPictures* diaFly = nullptr;
    // "panelFail", "panelSuc".
    engine::NodeHandle panFailTf;
    engine::NodeHandle panSucTf;
    // The stage number read when the screen was shown.
    int nowCustomId = 0;
    // The diamond award of the last win shown.
    int awardDia = 0;
    // "watchBtn" and its label: the video that doubles the award.
    engine::Button* watchBtn = nullptr;
    engine::Text* watchText = nullptr;
    // The win shown has had its award doubled: one video per result.
    bool videoRewarded = false;

    // args[0] is a bool: true for a win.
    void Show(const UIArgs& args) override;
    void ShowResult(bool b);
    // Tears the race down and opens the garage.
    void BackMainUI();
    void GetAward();
    // Asks for a rewarded video routed back to this screen.
    void WatchVideo();
    // The video was watched: the award is paid once more, once per win;
    // the button then reads as used and asks for no further video.
    void GetVideoReward() override;
    // Tears the race down and starts the stored stage at once.
    void NextGame();

protected:
    void Create() override;
    void Update(float dt) override;

private:
    void Succeed();
    void SetVideoRewarded(bool rewarded);
    void Faild();
    void FlyAward();

    engine::NodeHandle awardIcon;
    engine::NodeHandle diaIcon;
};

} // namespace game
