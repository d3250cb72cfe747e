#pragma once
// The pause menu of a race, opened by the back key. Every way out of it
// leaves the time scale at 1.

#include "game/ui/UIBase.h"

namespace game {

class PauseUI : public UIBase {
public:
    void Show(const UIArgs&) override {}
    void StartGame();
    void BackHome();
    void Close() override;

protected:
    void Create() override;
};

} // namespace game
