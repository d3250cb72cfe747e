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
// hours of play, one series per run.
std::vector<Picture> Pictures(const std::vector<PlayerRun>& runs);

// A Markdown table: hours to levels 10, 20, 25 and 30, the median wait for
// the next purchase and the share of play spent waiting, per run.
std::string SummaryTable(const std::vector<PlayerRun>& runs);

} // namespace economy
