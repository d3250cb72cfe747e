#pragma once
// The reward box shown at the end of a race, before the result screen. Its
// chest does not open yet; "CloseBtn" goes on to the result screen with the
// race's outcome, while "closeBtn" (the base Close) only closes the box.

#include "game/ui/UIBase.h"

namespace game {

class BoxRewardUI : public UIBase {
public:
    // The race was won; handed on to the result screen.
    bool isFinish = false;

    // args[0], when given, is a bool.
    void Show(const UIArgs& args) override;
    void WatchVideo();
    // Opens the result screen with isFinish, then closes the box. Not the
    // virtual Close, which closes the box and nothing else.
    void CloseToResult();

protected:
    void Create() override;
};

} // namespace game
