#include "game/data/Const.h"

// The constants are all constexpr; this unit keeps them type-checked in the
// library build even before anything else includes them.
static_assert(game::Const::carLevelMax == 30);
