#pragma once
// What the folders below the garage ask of the open garage screen after they
// changed something it shows: the player data's income tick, score and boost
// countdown, and the reward panels' payouts. The garage screen (MainUI)
// implements it beside its screen base; callers find it on the open MainUI
// screen, so they never depend on the garage's classes.

namespace game {

class GarageRefresh {
public:
    virtual ~GarageRefresh()
    {
        if (latest == this) latest = nullptr;
    }

    // The garage screen when it is open; null otherwise.
    static GarageRefresh* Open();

    // Pays the board's income once (the player data's five-second tick).
    virtual void CarIncome() = 0;
    // Shows the income per tick again after the car-level score changed.
    virtual void ResetPerGoldText() = 0;
    // Opens the parking slots the garage stage has unlocked.
    virtual void UpdateUnlockCarPos() = 0;
    // Shows the boost factor, the income and the boost time again.
    virtual void ResetTimeItemText() = 0;

    // The header's money and energy after a reward changed them.
    virtual void ResetCoinNum() = 0;
    virtual void ResetDiamondNum() = 0;
    virtual void ResetVideoGoldText(bool b) = 0;
    virtual void ResetPhyNumText() = 0;
    // Coins flying into the gold counter.
    virtual void ShowFlyGold(bool b) = 0;

protected:
    GarageRefresh() { latest = this; }
    GarageRefresh(const GarageRefresh&) : GarageRefresh() {}
    GarageRefresh& operator=(const GarageRefresh&) = default;

private:
    // The garage screen made last: Open() checks it before casting.
    static inline GarageRefresh* latest = nullptr;
};

} // namespace game
