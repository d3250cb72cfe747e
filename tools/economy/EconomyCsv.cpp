#include "EconomyCsv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace economy {
namespace {

constexpr const char* kHeader = "hours,bestLevel,openSlots,cars,gold,incomePerSecond,waitMinutes,blockedShare,stage";

std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, ',')) cells.push_back(cell);
    return cells;
}

double Log10Of(const engine::Decimal& d)
{
    const double v = d.ToDouble();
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
    if (h < 0) return "not reached";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f h", h);
    return text;
}

// The wait in progress is sampled every few minutes; its largest value in
// each hour of play is that hour's longest wait.
std::vector<double> LongestWaitPerHour(const PlayerRun& run)
{
    std::vector<double> hours;
    for (const Sample& s : run.samples) {
        const auto hour = static_cast<std::size_t>(s.hours);
        if (hours.size() <= hour) hours.resize(hour + 1, 0.0);
        hours[hour] = std::max(hours[hour], s.waitMinutes);
    }
    return hours;
}

std::vector<Series> HourlyLongestWait(const std::vector<PlayerRun>& runs)
{
    std::vector<Series> all;
    for (const PlayerRun& run : runs) {
        Series s{Label(run.kind), Colour(run.kind), {}, {}};
        const std::vector<double> hours = LongestWaitPerHour(run);
        for (std::size_t h = 0; h < hours.size(); ++h) {
            s.x.push_back(static_cast<double>(h) + 0.5);
            s.y.push_back(hours[h]);
        }
        all.push_back(std::move(s));
    }
    return all;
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
    for (std::size_t level = 1; level < t.hoursToLevel.size(); ++level) out << ',' << t.hoursToLevel[level];
    out << '\n' << kHeader << '\n';
    char line[256];
    for (const Sample& s : run.samples) {
        std::snprintf(line, sizeof line, "%.4f,%d,%d,%d,%.6g,%.6g,%.3f,%.4f,%d\n", s.hours, s.bestLevel, s.openSlots, s.cars, s.gold.ToDouble(),
                      s.incomePerSecond.ToDouble(), s.waitMinutes, s.blockedShare, s.stage);
        out << line;
    }
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

PlayerRun ReadCsv(const std::filesystem::path& file)
{
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    PlayerRun run;
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        throw std::runtime_error(file.string() + ":" + std::to_string(number) + ": " + why);
    };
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
                run.tally.hoursToLevel.assign(1, -1.0);
                for (std::size_t i = 1; i < cells.size(); ++i) run.tally.hoursToLevel.push_back(std::stod(cells[i]));
            } else if (line == kHeader) {
                continue;
            } else if (cells.size() == 9) {
                Sample s;
                s.hours = std::stod(cells[0]);
                s.bestLevel = std::stoi(cells[1]);
                s.openSlots = std::stoi(cells[2]);
                s.cars = std::stoi(cells[3]);
                s.gold = engine::Decimal(std::stod(cells[4]));
                s.incomePerSecond = engine::Decimal(std::stod(cells[5]));
                s.waitMinutes = std::stod(cells[6]);
                s.blockedShare = std::stod(cells[7]);
                s.stage = std::stoi(cells[8]);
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

std::vector<Picture> Pictures(const std::vector<PlayerRun>& runs)
{
    auto series = [&](auto value) {
        std::vector<Series> all;
        for (const PlayerRun& run : runs) {
            Series s{Label(run.kind), Colour(run.kind), {}, {}};
            for (const Sample& sample : run.samples) {
                s.x.push_back(sample.hours);
                s.y.push_back(value(sample));
            }
            all.push_back(std::move(s));
        }
        return all;
    };
    std::vector<Picture> pictures;
    pictures.push_back({"best-level.svg", {"Best car level", "hours of play", "car level", false, 0, 30},
                        series([](const Sample& s) { return static_cast<double>(s.bestLevel); })});
    pictures.push_back({"slots.svg", {"Open parking slots", "hours of play", "slots", false, 0, 12},
                        series([](const Sample& s) { return static_cast<double>(s.openSlots); })});
    pictures.push_back({"gold.svg", {"Gold balance", "hours of play", "gold", true, 0, 0},
                        series([](const Sample& s) { return Log10Of(s.gold); })});
    pictures.push_back({"wait.svg", {"Longest wait for the next car, hour by hour", "hours of play", "minutes", false, 0, 0},
                        HourlyLongestWait(runs)});
    return pictures;
}

std::string SummaryTable(const std::vector<PlayerRun>& runs)
{
    std::ostringstream out;
    out << "| Player | level 10 | level 20 | level 25 | level 30 | longest wait of a typical hour | longest wait | time spent waiting | videos |\n";
    out << "|---|---|---|---|---|---|---|---|---|\n";
    for (const PlayerRun& run : runs) {
        auto at = [&](std::size_t level) { return level < run.tally.hoursToLevel.size() ? run.tally.hoursToLevel[level] : -1.0; };
        std::vector<double> waits = LongestWaitPerHour(run);
        double blocked = 0;
        for (const Sample& s : run.samples) blocked += s.blockedShare;
        std::sort(waits.begin(), waits.end());
        const double median = waits.empty() ? 0 : waits[waits.size() / 2];
        const double longest = waits.empty() ? 0 : waits.back();
        const double share = run.samples.empty() ? 0 : blocked / static_cast<double>(run.samples.size());
        char line[512];
        std::snprintf(line, sizeof line, "| %s | %s | %s | %s | %s | %.1f min | %.0f min | %.0f %% | %d |\n", Label(run.kind).c_str(),
                      Hours(at(10)).c_str(), Hours(at(20)).c_str(), Hours(at(25)).c_str(), Hours(at(30)).c_str(), median, longest,
                      share * 100, run.tally.videos);
        out << line;
    }
    return out.str();
}

} // namespace economy
