#include "game/track/StageRows.h"

#include <algorithm>

namespace game {

int StageRow(int stage, int rows)
{
    rows = std::max(rows, 1);
    if (stage < 1) return 1;
    if (stage <= rows) return stage;
    const int repeated = std::min(kRepeatedRows, rows);
    const long long past = static_cast<long long>(stage) - rows - 1;
    return rows - repeated + 1 + static_cast<int>(past % repeated);
}

} // namespace game
