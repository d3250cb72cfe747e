/*
 * Builds a complete SVG line chart as a string, from axis ranges to legend. DrawChart first finds
 * the range of the data, widens it to whole tick steps and derives two mappings from values to
 * pixels. The grid, labels and lines then go through those mappings, so they stay aligned. Later
 * elements paint over earlier ones, which makes the order of writing, and of the series, the
 * stacking order.
 */
#include "SvgChart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <limits>
#include <sstream>

namespace economy {
namespace {

constexpr double kWidth = 780;
constexpr double kHeight = 400;
constexpr double kLeft = 70;
// Wider than the other margins because the legend stands here; the plot itself is left with 500 by
// 310 pixels.
constexpr double kRight = 210;
constexpr double kTop = 40;
constexpr double kBottom = 50;

// A "nice" step (1, 2 or 5 times a power of ten) giving about n ticks.
double TickStep(double span, int n)
{
    if (span <= 0) return 1;
    // A span of 23 with 6 ticks gives a raw step of about 3.8 and a power of 1, so the step
    // becomes 5. Rounding up means fewer ticks than asked for, not a crowd of them.
    const double raw = span / n;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * power) return m * power;
    // Only a rounding error in the logarithm could bring a value here, as raw normally lies
    // between one and ten times power.
    return 10 * power;
}

std::string Number(double v)
{
    char text[32];
    // The tolerance absorbs the drift of repeatedly added steps: 2.9999999999 prints as 3, while
    // 2.5 keeps its decimal.
    if (std::fabs(v - std::round(v)) < 1e-9) std::snprintf(text, sizeof text, "%.0f", v);
    else std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

std::string Escape(const std::string& s)
{
    // Quotes pass unchanged, so the result belongs between tags, where DrawChart puts it, and not
    // inside an attribute.
    std::string out;
    for (char c : s) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

std::string DrawChart(const ChartDesc& desc, const std::vector<Series>& series)
{
    double xMax = 0;
    // The limits start crossed over so that the first value sets both. Without any value they stay
    // crossed, which is how the empty case is recognised below.
    double yLo = std::numeric_limits<double>::max();
    double yHi = std::numeric_limits<double>::lowest();
    for (const Series& s : series) {
        for (double x : s.x) xMax = std::max(xMax, x);
        for (double y : s.y) {
            yLo = std::min(yLo, y);
            yHi = std::max(yHi, y);
        }
    }
    if (desc.yMax > desc.yMin) {
        yLo = desc.yMin;
        yHi = desc.yMax;
    }
    if (yLo > yHi) yLo = yHi = 0;
    // A flat or empty range is opened to 1, so 5 to 5 becomes 5 to 6, and py never divides by
    // zero. The next line does the same for px.
    if (yHi - yLo < 1e-9) yHi = yLo + 1;
    if (xMax <= 0) xMax = 1;
    // Moves both ends outward to whole steps: 0 to 23 becomes 0 to 25 in steps of 5. The x axis
    // always starts at 0, so only its end moves.
    const double yStep = TickStep(yHi - yLo, 6);
    yLo = std::floor(yLo / yStep) * yStep;
    yHi = std::ceil(yHi / yStep) * yStep;
    const double xStep = TickStep(xMax, 8);
    xMax = std::ceil(xMax / xStep) * xStep;

    const double plotW = kWidth - kLeft - kRight;
    const double plotH = kHeight - kTop - kBottom;
    auto px = [&](double x) { return kLeft + x / xMax * plotW; };
    // SVG counts y downwards, hence the 1 minus: yLo lands at pixel 350 and yHi at 40.
    auto py = [&](double y) { return kTop + (1 - (y - yLo) / (yHi - yLo)) * plotH; };

    std::ostringstream svg;
    // Applies to every number streamed from here on; tick labels avoid it by going through Number.
    svg << std::fixed << std::setprecision(1);
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << kHeight << "\" viewBox=\"0 0 "
        << kWidth << ' ' << kHeight << "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    svg << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    svg << "<text x=\"" << kLeft << "\" y=\"24\" font-size=\"16\" font-weight=\"bold\">" << Escape(desc.title) << "</text>\n";
    // The extra half step keeps the last grid line when the added steps drift slightly above yHi.
    for (double y = yLo; y <= yHi + yStep / 2; y += yStep) {
        svg << "<line x1=\"" << kLeft << "\" x2=\"" << kLeft + plotW << "\" y1=\"" << py(y) << "\" y2=\"" << py(y)
            << "\" stroke=\"#e4e4e4\"/>\n";
        // The values are already logarithms, so a tick at 3 is labelled 1e3.
        const std::string label = desc.logY ? "1e" + Number(y) : Number(y);
        svg << "<text x=\"" << kLeft - 6 << "\" y=\"" << py(y) + 4 << "\" text-anchor=\"end\">" << label << "</text>\n";
    }
    for (double x = 0; x <= xMax + xStep / 2; x += xStep) {
        svg << "<line x1=\"" << px(x) << "\" x2=\"" << px(x) << "\" y1=\"" << kTop << "\" y2=\"" << kTop + plotH
            << "\" stroke=\"#f0f0f0\"/>\n";
        svg << "<text x=\"" << px(x) << "\" y=\"" << kTop + plotH + 16 << "\" text-anchor=\"middle\">" << Number(x) << "</text>\n";
    }
    svg << "<rect x=\"" << kLeft << "\" y=\"" << kTop << "\" width=\"" << plotW << "\" height=\"" << plotH
        << "\" fill=\"none\" stroke=\"#888\"/>\n";
    svg << "<text x=\"" << kLeft + plotW / 2 << "\" y=\"" << kHeight - 12 << "\" text-anchor=\"middle\">" << Escape(desc.xLabel)
        << "</text>\n";
    svg << "<text transform=\"translate(16," << kTop + plotH / 2 << ") rotate(-90)\" text-anchor=\"middle\">" << Escape(desc.yLabel)
        << "</text>\n";
    for (std::size_t i = 0; i < series.size(); ++i) {
        const Series& s = series[i];
        // Starts by closing the quote of stroke-width and leaves its own last quote open, because
        // the text written after it supplies the closing one. Both uses below depend on this.
        const char* dash = s.dashed ? "\" stroke-dasharray=\"6 4\" stroke-opacity=\"0.6" : "";
        svg << "<polyline fill=\"none\" stroke=\"" << s.colour << "\" stroke-width=\"2" << dash << "\" points=\"";
        // Stops at the shorter of the two lists. Values outside a fixed range are drawn along the
        // edge of the plot, not beyond it.
        for (std::size_t k = 0; k < s.x.size() && k < s.y.size(); ++k)
            svg << px(s.x[k]) << ',' << py(std::clamp(s.y[k], yLo, yHi)) << ' ';
        svg << "\"/>\n";
        // Legend rows follow the series order, 20 pixels apart: 56, 76, 96.
        const double ly = kTop + 16 + 20.0 * static_cast<double>(i);
        svg << "<line x1=\"" << kLeft + plotW + 14 << "\" x2=\"" << kLeft + plotW + 38 << "\" y1=\"" << ly << "\" y2=\"" << ly
            << "\" stroke=\"" << s.colour << "\" stroke-width=\"3" << dash << "\"/>\n";
        svg << "<text x=\"" << kLeft + plotW + 44 << "\" y=\"" << ly + 4 << "\">" << Escape(s.name) << "</text>\n";
    }
    svg << "</svg>\n";
    return svg.str();
}

} // namespace economy
