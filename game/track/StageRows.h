#pragma once
// Which row of road_new a stage number races. Stages 1 to S (S rows) race
// their own row. A player who has won them all plays on: the stage number
// keeps rising, and the stages after S race the last kRepeatedRows rows
// again in turn, the hardest tracks of the table. Stage S + 1 races row
// S - kRepeatedRows + 1, and so on round. Every screen that names a stage
// or pays for one goes through this, so the number shown, the track laid and
// the reward paid always belong together.

namespace game {

inline constexpr int kRepeatedRows = 20;

// The road_new row of stage `stage` in a table of `rows` rows (at least 1).
// Stage numbers below 1 race row 1.
int StageRow(int stage, int rows);

// The diamonds a win pays, read when the win has already moved the stage on
// to `stageAfterWin`: the reward of the row that stage races (road_new's
// "reward"). Throws when the table has no rows.
int StageWinReward(int stageAfterWin);

} // namespace game
