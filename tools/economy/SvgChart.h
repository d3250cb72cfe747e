#pragma once
// Line charts as SVG text: one picture, several named series over a shared
// x axis, with ticks, grid lines and a legend. Just enough for the economy
// curves in docs/, with no library to install.

#include <string>
#include <vector>

namespace economy {

struct Series {
    std::string name;
    std::string colour;
    std::vector<double> x;
    std::vector<double> y;
    // Drawn dashed and lighter: a reference run to compare against.
    bool dashed = false;
};

struct ChartDesc {
    std::string title;
    std::string xLabel;
    std::string yLabel;
    // The y axis shows powers of ten (the values are log10 of the quantity).
    bool logY = false;
    // Fixed y range; when yMax <= yMin, the series' own range.
    double yMin = 0;
    double yMax = 0;
};

std::string DrawChart(const ChartDesc& desc, const std::vector<Series>& series);

} // namespace economy
