#pragma once
// The question whether to quit the game, opened by the back key. Every way
// out of it leaves the time scale at 1, whoever set it to 0.

#include "game/ui/UIBase.h"

namespace game {

class LevelUI : public UIBase {
public:
    static constexpr UIType screenType = UIType::LevelUI;
    void Show(const UIArgs&) override {}
    void QuitGame();
    void KeepGame() { Close(); }
    void Close() override;

protected:
    void Create() override;
};

} // namespace game
