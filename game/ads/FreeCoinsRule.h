#pragma once
// What fills the free coins balance (PlayerDate::VideoGetGold): a tenth of
// every income tick the open garage pays sets gold aside there, up to what
// 120 such ticks would set aside (ten minutes of that income at one tick
// every five seconds). A balance above the cap, restored from a save or
// left from a richer garage, is kept but grows no further.

#include "engine/core/Decimal.h"

namespace game {

class FreeCoinsRule {
public:
    FreeCoinsRule() = delete;

    static constexpr int kShareTenths = 1;
    static constexpr int kCapTicks = 120;

    // earned: the gold one income tick just paid.
    static void Accrue(engine::Decimal earned);
};

} // namespace game
