#include "game/ads/FreeCoinsRule.h"

#include "game/data/PlayerDate.h"

namespace game {

void FreeCoinsRule::Accrue(engine::Decimal earned)
{
    PlayerDate* p = PlayerDate::ins;
    if (!p || earned <= 0) return;
    // Whole coins only, so the balance reads the same in the panel and the save.
    const engine::Decimal share = (earned * kShareTenths / 10).Round(0);
    const engine::Decimal cap = share * kCapTicks;
    const engine::Decimal balance = p->VideoGetGold();
    if (balance >= cap) return;
    const engine::Decimal next = balance + share;
    p->SetVideoGetGold(next < cap ? next : cap);
}

} // namespace game
