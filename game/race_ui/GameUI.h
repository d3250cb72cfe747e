#pragma once
// The race HUD: the two drift controls, the start countdown ("3", "2", "1",
// "Go!") with the first race's tutorial overlay, the track progress as a
// percentage, the nitro button with its gauge, and the device back key,
// which pauses the race or asks whether to quit. Opening it shows the
// advertising banner.

#include "game/driving/DriftControls.h"
#include "game/driving/RaceHud.h"
#include "game/race_ui/CornerHint.h"
#include "game/race_ui/NitroGauge.h"
#include "game/race_ui/SpeedLines.h"
#include "game/ui/UIBase.h"

#include "engine/scene/NodeHandle.h"

#include <string_view>

namespace engine {
class Button;
class CanvasGroup;
class Node;
class Text;
class UiImage;
} // namespace engine

namespace game {

class GameUI : public UIBase, public RaceHud, public DriftControls {
public:
    static constexpr UIType screenType = UIType::GameUI;
    // "NitNum": the nitro gauge, fill 0 to 1; "NitBtn": the nitro button.
    engine::UiImage* nitNumImg = nullptr;
    engine::Button* nitBtn = nullptr;
    // "tipText": the countdown and short messages; "roadText": the progress.
    engine::Text* myText = nullptr;
    engine::Text* roadText = nullptr;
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
    // Floors touched in this race, and floors of this race's track.
    int roadCountNum = 0;
    int roadCountNumTotal = 0;
    // "guideBtn": the first race's tutorial overlay.
    engine::NodeHandle guideBtn;
    // Game time (scaled seconds since start) of the last press on each control.
    float leftDriftTime = 0;
    float rightDriftTime = 0;

    // Shows the banner (and the stage being raced).
    void Show(const UIArgs& args) override;
    // Also ends the first corner's lesson.
    void Close() override;

    // A new countdown; b also clears the progress (a fresh race, not a
    // revive). On the first race ever the tutorial overlay holds it.
    void OpenCountDown(bool b);
    void ClearRoadCount();
    void AddRoadCount() override;
    float GetRoadCount() override;
    void CollectNit(float num) override;
    void ShowTips(std::string_view tips);

    // The overlay was tapped: the countdown starts and the tutorial is done.
    void ShowGuideStart();
    void OpenNit();
    // Left control pressed / right control pressed.
    void LeftDirt() override;
    void RightDrift() override;
    // Left control released / right control released.
    void RightDriftUp() override;
    void LeftDirtUp() override;
    bool IsCountingDown() const override { return isCountDown; }

    // "holdHint": the tutorial race's first corner, shown once.
    CornerHint cornerHint;
    // "speedLines", when the template has them: streaks while nitro burns.
    SpeedLines speedLines;
    // The nitro button's look as its gauge fills, is full and burns.
    NitroGauge nitroGauge;

protected:
    void Create() override;
    void Start() override;
    void Update(float dt) override;

private:
    void ShowProgress();

    // "roadBar" and "stageText", when the template has them: the progress
    // as a bar, and the stage being raced.
    engine::UiImage* roadBar = nullptr;
    engine::Text* stageText = nullptr;
    // Fades the whole HUD out while the race's end screens are up.
    engine::CanvasGroup* hudGroup = nullptr;
};

} // namespace game
