#pragma once
// The garage screen: the parking board, the shop, the header with money and
// energy, and the buttons to the race and the panels. The player data calls
// the refresh hooks below while the screen is open.

#include "game/ui/UIBase.h"

namespace game {

class MainUI : public UIBase {
public:
    void Show(const UIArgs& args) override;

    // Pays the board's income once (the player data's five-second tick).
    virtual void CarIncome();
    // Shows the income per tick again after the car-level score changed.
    virtual void ResetPerGoldText();
    // Opens the parking slots the garage stage has unlocked.
    virtual void UpdateUnlockCarPos();
    // Shows the boost timers again once the double boost has run out.
    virtual void ResetTimeItemText();

protected:
    void Create() override;
};

} // namespace game
