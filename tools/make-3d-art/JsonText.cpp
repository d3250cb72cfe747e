/*
 * Turns doubles into rounded JSON numbers and prints a JSON tree as text. Vec and Rgba send each
 * component through Num, so rounding happens while the tree is built; ToText prints numbers as it
 * finds them. Write recurses from ToText, appending to one shared string and choosing a layout at
 * each level from the length of the compact form.
 */
#include "JsonText.h"

#include <cmath>

namespace art3d {

Json Num(double x)
{
    const double r = std::round(x * 10000.0) / 10000.0;
    if (r == 0) return 0; // no "-0"
    // Whole values become integers, so 3.00001 prints as 3 and not 3.0.
    if (r == std::round(r) && std::fabs(r) < 1e9) return static_cast<long long>(r);
    return r;
}

Json Vec(double x, double y, double z) { return Json::array({Num(x), Num(y), Num(z)}); }
Json Vec(double x, double y) { return Json::array({Num(x), Num(y)}); }

Json Rgba(double r, double g, double b, double a)
{
    auto c = [](double v) { return Num(v < 0 ? 0 : v > 1 ? 1 : v); };
    // Full opacity is left out: alpha 1 gives three elements, 0.75 gives four.
    if (a >= 1) return Json::array({c(r), c(g), c(b)});
    return Json::array({c(r), c(g), c(b), c(a)});
}

namespace {

void Write(const Json& v, std::size_t indent, std::size_t width, std::string& out)
{
    const std::string compact = v.dump();
    // Empty containers stop here too, so they print as {} or [] whatever the indent.
    if (!v.is_structured() || v.empty() || compact.size() + indent <= width) {
        out += compact;
        return;
    }
    const std::string pad(indent + 2, ' ');
    out += v.is_object() ? "{\n" : "[\n";
    // Long lists of plain numbers (mesh arrays) fill lines instead of one per line.
    bool numbers = v.is_array();
    for (const Json& e : v)
        if (!e.is_number()) numbers = false;
    if (numbers) {
        std::string line = pad;
        for (std::size_t i = 0; i < v.size(); ++i) {
            std::string item = v[i].dump() + (i + 1 < v.size() ? "," : "");
            // The second test keeps a number too long for the width from leaving a blank line
            // before it.
            if (line.size() + item.size() + 1 > width && line.size() > pad.size()) {
                out += line + "\n";
                line = pad;
            }
            line += (line.size() > pad.size() ? " " : "") + item;
        }
        out += line + "\n";
    } else {
        std::size_t i = 0;
        for (auto it = v.begin(); it != v.end(); ++it, ++i) {
            out += pad;
            if (v.is_object()) out += Json(it.key()).dump() + ": ";
            Write(*it, indent + 2, width, out);
            out += i + 1 < v.size() ? ",\n" : "\n";
        }
    }
    out += std::string(indent, ' ') + (v.is_object() ? "}" : "]");
}

} // namespace

std::string ToText(const Json& value, std::size_t width)
{
    std::string out;
    Write(value, 0, width, out);
    out += "\n";
    return out;
}

} // namespace art3d
