#pragma once
// The pause menu of a race, opened by the back key, with the sound and
// music switches. Every way out of it leaves the time scale at 1.

#include "game/ui/UIBase.h"

namespace game {

class PauseUI : public UIBase {
public:
    static constexpr UIType screenType = UIType::PauseUI;
    // Shows the sound and music switches as they stand.
    void Show(const UIArgs&) override;
    void StartGame();
    void BackHome();
    void Close() override;

protected:
    void Create() override;
};

} // namespace game
