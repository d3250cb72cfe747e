/*
 * Stores a player's run as a commented CSV, reads it back, and turns sets of runs into chart
 * series and a Markdown summary table. WriteCsv and ReadCsv share one format and must change
 * together: tagged lines for kind, tally and levels, then a header and one row per sample.
 * Pictures and SummaryTable both take the current runs and, optionally, the earlier ones to
 * compare with; they share LongestWaitPerHour, so the wait chart and the typical hour in the table
 * rest on the same hourly figures.
 */
#include "EconomyCsv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace economy {
namespace {

// ReadCsv recognises the header by comparing the whole line with this text, so files written under
// a different header are rejected.
constexpr const char* kHeader = "hours,bestLevel,openSlots,cars,gold,incomePerSecond,waitMinutes,longestWaitMinutes,blockedShare,idleShare,stage";
// Has to agree with the header, the format string in WriteCsv and the cells ReadCsv takes apart.
constexpr std::size_t kColumns = 11;

std::vector<std::string> Split(const std::string& line)
{
    // An empty line gives no cells, and an empty last cell is dropped: "a,,b" gives three cells,
    // "a," only one. Quotes have no special meaning.
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, ',')) cells.push_back(cell);
    return cells;
}

double Log10Of(const engine::Decimal& d)
{
    const double v = d.ToDouble();
    // Amounts below 1 are drawn at 0, since their logarithm would be negative, or minus infinity
    // for an empty balance; 1000 gives 3.
    return v >= 1 ? std::log10(v) : 0;
}

std::string Colour(const std::string& kind)
{
    if (kind == "never") return "#d1495b";
    if (kind == "some") return "#edae49";
    if (kind == "always") return "#00798c";
    return "#555555";
}

std::string Label(const std::string& kind)
{
    if (kind == "never") return "never watches";
    if (kind == "some") return "watches some";
    if (kind == "always") return "always watches";
    return kind;
}

std::string Hours(double h)
{
    // Negative hours mark a level the run never got to.
    if (h < 0) return "not reached";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f h", h);
    return text;
}

// Each sample holds the longest wait of the minutes before it; an hour's
// longest wait is the largest of its samples. A sample taken exactly on the
// hour closes the hour before it.
std::vector<double> LongestWaitPerHour(const PlayerRun& run)
{
    std::vector<double> hours;
    for (const Sample& s : run.samples) {
        if (s.hours <= 0) continue;
        // Hour 0 covers the time up to and including 1.0: a sample at 1.0 gives ceil(0.999999) - 1
        // = 0, one at 1.25 gives 1. The 1e-6 absorbs rounding just past the hour, and max keeps a
        // tiny positive time from giving -1, which would not fit an unsigned index.
        const auto hour = static_cast<std::size_t>(std::max(0.0, std::ceil(s.hours - 1e-6) - 1));
        // Hours without a sample of their own stay in the list with a wait of 0, and so count
        // towards the typical hour.
        if (hours.size() <= hour) hours.resize(hour + 1, 0.0);
        hours[hour] = std::max(hours[hour], s.longestWaitMinutes);
    }
    return hours;
}

// A series per run; the runs of the untuned tables are drawn dashed
// beneath them, in the same colour, so each player's change reads at once.
template <typename Points>
std::vector<Series> AllSeries(const std::vector<PlayerRun>& runs, const std::vector<PlayerRun>& before, Points points)
{
    std::vector<Series> all;
    for (const PlayerRun& run : before) {
        Series s{Label(run.kind) + ", before", Colour(run.kind), {}, {}, true};
        points(run, s);
        all.push_back(std::move(s));
    }
    for (const PlayerRun& run : runs) {
        Series s{Label(run.kind), Colour(run.kind), {}, {}, false};
        points(run, s);
        all.push_back(std::move(s));
    }
    return all;
}

void HourlyLongestWait(const PlayerRun& run, Series& s)
{
    const std::vector<double> hours = LongestWaitPerHour(run);
    for (std::size_t h = 0; h < hours.size(); ++h) {
        // Puts the point in the middle of its hour: the first hour is drawn at 0.5.
        s.x.push_back(static_cast<double>(h) + 0.5);
        s.y.push_back(hours[h]);
    }
}

struct Figures {
    double level10 = -1, level20 = -1, level30 = -1;
    // Share of play waiting for the next car: in the first three hours, and in all of it.
    double earlyWaitShare = 0, waitShare = 0;
    // The same, counting only waits past their first half minute.
    double earlyIdleShare = 0, idleShare = 0;
    // Longest single wait in the first ten hours, and in the whole run.
    double earlyLongestWait = 0, longestWait = 0;
    // The median of the hourly longest waits, so one very long wait does not move it much.
    double typicalHourWait = 0;
};

Figures FiguresOf(const PlayerRun& run)
{
    Figures f;
    // hoursToLevel is indexed by level. A run whose list ends earlier gives -1, the same mark as a
    // level not reached.
    auto at = [&](std::size_t level) { return level < run.tally.hoursToLevel.size() ? run.tally.hoursToLevel[level] : -1.0; };
    f.level10 = at(10);
    f.level20 = at(20);
    f.level30 = at(30);
    double blocked = 0, earlyBlocked = 0, idle = 0, earlyIdle = 0;
    int early = 0;
    for (const Sample& s : run.samples) {
        blocked += s.blockedShare;
        idle += s.idleShare;
        // Leaves out the arrival sample at hour 0, and the small margin lets a sample at three
        // hours count despite rounding.
        if (s.hours > 0 && s.hours <= 3 + 1e-6) {
            earlyBlocked += s.blockedShare;
            earlyIdle += s.idleShare;
            ++early;
        }
        if (s.hours <= 10 + 1e-6) f.earlyLongestWait = std::max(f.earlyLongestWait, s.longestWaitMinutes);
        f.longestWait = std::max(f.longestWait, s.longestWaitMinutes);
    }
    // The first sample is taken on arrival in the garage and covers no play.
    const std::size_t played = run.samples.size() > 1 ? run.samples.size() - 1 : 1;
    // A plain mean over samples, which weighs them equally: 61 samples are divided by 60. The
    // minimum of 1 above avoids dividing by zero for an empty run.
    f.waitShare = blocked / static_cast<double>(played);
    f.earlyWaitShare = early ? earlyBlocked / early : 0;
    f.idleShare = idle / static_cast<double>(played);
    f.earlyIdleShare = early ? earlyIdle / early : 0;
    std::vector<double> waits = LongestWaitPerHour(run);
    std::sort(waits.begin(), waits.end());
    // With an even number of hours this takes the upper of the two middle ones: of 4 sorted waits,
    // the third.
    f.typicalHourWait = waits.empty() ? 0 : waits[waits.size() / 2];
    return f;
}

std::string Row(const std::string& player, const std::string& tables, const Figures& f, int videos)
{
    char line[512];
    // The cells must follow the column order of SummaryTable's heading. Shares are fractions, so
    // 0.25 prints as 25 %, with the share past the first half minute in brackets.
    std::snprintf(line, sizeof line, "| %s | %s | %s | %s | %s | %.0f %% (%.0f %%) | %.1f min | %.1f min | %.0f %% (%.0f %%) | %.1f min | %d |\n",
                  player.c_str(), tables.c_str(), Hours(f.level10).c_str(), Hours(f.level20).c_str(), Hours(f.level30).c_str(),
                  f.earlyWaitShare * 100, f.earlyIdleShare * 100, f.earlyLongestWait, f.typicalHourWait, f.waitShare * 100, f.idleShare * 100,
                  f.longestWait, videos);
    return line;
}

} // namespace

void WriteCsv(const std::filesystem::path& file, const PlayerRun& run)
{
    std::ofstream out(file);
    out << "# kind," << run.kind << '\n';
    const Tally& t = run.tally;
    out << "# tally," << t.carsBought << ',' << t.merges << ',' << t.giftsOpened << ',' << t.races << ',' << t.videos << ','
        << t.boostsBought << ',' << t.carsScrapped << '\n';
    out << "# levels";
    // Level 0 is left out; ReadCsv puts a -1 in its place so that indexes still match levels.
    for (std::size_t level = 1; level < t.hoursToLevel.size(); ++level) out << ',' << t.hoursToLevel[level];
    out << '\n' << kHeader << '\n';
    char line[256];
    for (const Sample& s : run.samples) {
        // Values are rounded on the way out, gold and income to six significant digits, so a run
        // read back can differ slightly from the one written.
        std::snprintf(line, sizeof line, "%.4f,%d,%d,%d,%.6g,%.6g,%.3f,%.3f,%.4f,%.4f,%d\n", s.hours, s.bestLevel, s.openSlots, s.cars,
                      s.gold.ToDouble(), s.incomePerSecond.ToDouble(), s.waitMinutes, s.longestWaitMinutes, s.blockedShare, s.idleShare, s.stage);
        out << line;
    }
    // A stream keeps its failed state, so one check here covers a failed open as well as the
    // writes before it.
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

PlayerRun ReadCsv(const std::filesystem::path& file)
{
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    PlayerRun run;
    std::string line;
    int number = 0;
    // Captures the line number by reference, so the message names the line being read when it is
    // called.
    auto fail = [&](const std::string& why) {
        throw std::runtime_error(file.string() + ":" + std::to_string(number) + ": " + why);
    };
    // std::stoi and std::stod report bad or out-of-range numbers with exceptions derived from
    // std::logic_error, which the handler turns into a message with file and line. What fail
    // throws is a std::runtime_error and passes the handler untouched.
    try {
        while (std::getline(in, line)) {
            ++number;
            const std::vector<std::string> cells = Split(line);
            if (cells.empty()) continue;
            if (cells[0] == "# kind" && cells.size() == 2) {
                run.kind = cells[1];
            } else if (cells[0] == "# tally" && cells.size() == 8) {
                Tally& t = run.tally;
                t.carsBought = std::stoi(cells[1]);
                t.merges = std::stoi(cells[2]);
                t.giftsOpened = std::stoi(cells[3]);
                t.races = std::stoi(cells[4]);
                t.videos = std::stoi(cells[5]);
                t.boostsBought = std::stoi(cells[6]);
                t.carsScrapped = std::stoi(cells[7]);
            } else if (cells[0] == "# levels") {
                // Starts the list over with the unused level 0, so the first number on the line
                // lands at index 1.
                run.tally.hoursToLevel.assign(1, -1.0);
                for (std::size_t i = 1; i < cells.size(); ++i) run.tally.hoursToLevel.push_back(std::stod(cells[i]));
            } else if (line == kHeader) {
                continue;
            } else if (cells.size() == kColumns) {
                Sample s;
                s.hours = std::stod(cells[0]);
                s.bestLevel = std::stoi(cells[1]);
                s.openSlots = std::stoi(cells[2]);
                s.cars = std::stoi(cells[3]);
                s.gold = engine::Decimal(std::stod(cells[4]));
                s.incomePerSecond = engine::Decimal(std::stod(cells[5]));
                s.waitMinutes = std::stod(cells[6]);
                s.longestWaitMinutes = std::stod(cells[7]);
                s.blockedShare = std::stod(cells[8]);
                s.idleShare = std::stod(cells[9]);
                s.stage = std::stoi(cells[10]);
                run.samples.push_back(s);
            } else {
                fail("not a line of a player's run: \"" + line + "\"");
            }
        }
    } catch (const std::logic_error& e) {
        fail(std::string("not a number (") + e.what() + ")");
    }
    if (run.kind.empty()) fail("no \"# kind\" line");
    return run;
}

std::vector<Picture> Pictures(const std::vector<PlayerRun>& runs, const std::vector<PlayerRun>& before)
{
    // Makes a chart's lines from one function of a sample, giving x and y one entry per sample.
    // The wait chart below goes its own way because it needs one point per hour.
    auto series = [&](auto value) {
        return AllSeries(runs, before, [&](const PlayerRun& run, Series& s) {
            for (const Sample& sample : run.samples) {
                s.x.push_back(sample.hours);
                s.y.push_back(value(sample));
            }
        });
    };
    std::vector<Picture> pictures;
    pictures.push_back({"best-level.svg", {"Best car level", "hours of play", "car level", false, 0, 30},
                        series([](const Sample& s) { return static_cast<double>(s.bestLevel); })});
    pictures.push_back({"slots.svg", {"Open parking slots", "hours of play", "slots", false, 0, 12},
                        series([](const Sample& s) { return static_cast<double>(s.openSlots); })});
    pictures.push_back({"gold.svg", {"Gold balance", "hours of play", "gold", true, 0, 0},
                        series([](const Sample& s) { return Log10Of(s.gold); })});
    pictures.push_back({"wait.svg", {"Longest wait for the next car, hour by hour", "hours of play", "minutes", false, 0, 0},
                        AllSeries(runs, before, HourlyLongestWait)});
    return pictures;
}

std::string SummaryTable(const std::vector<PlayerRun>& runs, const std::vector<PlayerRun>& before)
{
    std::ostringstream out;
    out << "| Player | tables | level 10 | level 20 | level 30 | waiting (past 30 s), first 3 h | longest wait, first 10 h "
           "| longest wait of a typical hour | waiting (past 30 s), all play | longest wait | videos |\n";
    out << "|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (const PlayerRun& run : runs) {
        // Earlier runs are matched by kind and printed directly above the current one; an earlier
        // run whose kind has no current run does not appear.
        for (const PlayerRun& old : before)
            if (old.kind == run.kind) out << Row(Label(old.kind), "before", FiguresOf(old), old.tally.videos);
        out << Row(Label(run.kind), before.empty() ? "shipped" : "after", FiguresOf(run), run.tally.videos);
    }
    return out.str();
}

} // namespace economy
