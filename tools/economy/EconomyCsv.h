#pragma once
// One player's run on disk (CSV, one sample a line, the tally in comment
// lines at the top), and what the pictures and the README table make of
// several runs.

#include "EconomyPlayer.h"
#include "SvgChart.h"

#include <filesystem>
#include <string>
#include <vector>

namespace economy {

struct PlayerRun {
    std::string kind;
    std::vector<Sample> samples;
    Tally tally;
};

void WriteCsv(const std::filesystem::path& file, const PlayerRun& run);
// Throws std::runtime_error naming the file and line of anything malformed.
PlayerRun ReadCsv(const std::filesystem::path& file);

struct Picture {
    std::string file;
    ChartDesc desc;
    std::vector<Series> series;
};

// Best level, open slots, gold and the wait for the next purchase over the
// hours of play, one series per run; `before` (runs on earlier tables, may
// be empty) are drawn dashed beneath them.
std::vector<Picture> Pictures(const std::vector<PlayerRun>& runs, const std::vector<PlayerRun>& before);

// A Markdown table per kind of player, its run on earlier tables first when
// `before` holds one: hours to levels 10, 20 and 30, the share of play spent
// waiting for the next car (first 3 hours, all play), the longest wait
// (first 10 hours, a typical hour, all play) and the videos watched.
std::string SummaryTable(const std::vector<PlayerRun>& runs, const std::vector<PlayerRun>& before);

} // namespace economy
