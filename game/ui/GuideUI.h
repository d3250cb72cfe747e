#pragma once
// How to play, opened from the garage; closes through its close button.

#include "game/ui/UIBase.h"

namespace game {

class GuideUI : public UIBase {
public:
    static constexpr UIType screenType = UIType::GuideUI;
    void Show(const UIArgs&) override {}

protected:
    void Create() override
    {
        uiLayer = UILayer::Guide;
        uiType = UIType::GuideUI;
        // The guide's big "Got it!" button closes it like its corner button.
        AddBtnClick("okBtn", [this] { Close(); });
    }
};

} // namespace game
