#pragma once
// The cover drawn above everything while the game starts or a race is set up.

#include "game/ui/UIBase.h"

namespace game {

class LoadingUI : public UIBase {
public:
    void Show(const UIArgs&) override {}

protected:
    void Create() override
    {
        uiLayer = UILayer::Loading;
        uiType = UIType::LoadingUI;
    }
};

} // namespace game
