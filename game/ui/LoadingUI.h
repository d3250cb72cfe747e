#pragma once
// The cover drawn above everything while the game starts or a race is set up.

#include "game/ui/UIBase.h"

namespace game {

class LoadingUI : public UIBase {
public:
    static constexpr UIType screenType = UIType::LoadingUI;
    void Show(const UIArgs&) override {}

    // The start-up could not open the saved game and stops here: the cover
    // says so in place of its loading line, so the player is not left
    // waiting for a game that will not come.
    void ShowSaveNotOpened();

protected:
    void Create() override
    {
        uiLayer = UILayer::Loading;
        uiType = UIType::LoadingUI;
    }
};

} // namespace game
