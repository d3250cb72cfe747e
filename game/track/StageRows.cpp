/*
 * Maps a stage number to a table row, wrapping numbers past the end over the last rows, and reads
 * a win's reward through the same mapping.
 */
#include "game/track/StageRows.h"

#include "game/data/CfgMgr.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace game {

int StageRow(int stage, int rows)
{
    rows = std::max(rows, 1);
    if (stage < 1) return 1;
    if (stage <= rows) return stage;
    // A table shorter than kRepeatedRows repeats whole.
    const int repeated = std::min(kRepeatedRows, rows);
    // With 50 rows, stage 73 gives past = 22, 22 % 20 = 2 and row 50 - 20 + 1 + 2 = 33.
    const long long past = static_cast<long long>(stage) - rows - 1;
    return rows - repeated + 1 + static_cast<int>(past % repeated);
}

int StageWinReward(int stageAfterWin)
{
    const engine::JsonNode table = CfgMgr::Ins().GetCfg("road_new");
    const int rows = static_cast<int>(table.Count());
    if (rows == 0) throw std::runtime_error("StageWinReward(): table \"road_new\" has no rows");
    return table[std::to_string(StageRow(stageAfterWin, rows))]["reward"].AsInt();
}

} // namespace game
