/*
 * Turns gradients into functions from a point to a colour. Each kind reduces the point to a
 * position t and leaves the colour to Sample(), which needs at least one stop.
 */
#include "Paint.h"

#include <cmath>

namespace uiart {

Rgba Sample(const std::vector<Stop>& stops, float t)
{
    if (t <= stops.front().at) return stops.front().color;
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].at) {
            const float span = stops[i].at - stops[i - 1].at;
            // Two stops at the same place make a hard edge, without dividing by zero.
            return Mix(stops[i - 1].color, stops[i].color, span > 0 ? (t - stops[i - 1].at) / span : 1);
        }
    }
    return stops.back().color;
}

Paint Linear(Vec from, Vec to, std::vector<Stop> stops)
{
    const Vec d = to - from;
    // Zero if both ends coincide, so they must differ.
    const float len2 = Dot(d, d);
    return Paint([=, stops = std::move(stops)](Vec p) { return Sample(stops, Dot(p - from, d) / len2); });
}

Paint Vertical(float y0, float y1, Rgba top, Rgba bottom)
{
    return Linear({0, y0}, {0, y1}, {{0, top}, {1, bottom}});
}

Paint Radial(Vec centre, float radius, std::vector<Stop> stops)
{
    return RadialOval(centre, radius, radius, std::move(stops));
}

Paint RadialOval(Vec centre, float rx, float ry, std::vector<Stop> stops)
{
    return Paint([=, stops = std::move(stops)](Vec p) {
        const Vec d = p - centre;
        // Gives 0 at the centre and 1 on the oval's edge.
        return Sample(stops, std::sqrt((d.x * d.x) / (rx * rx) + (d.y * d.y) / (ry * ry)));
    });
}

} // namespace uiart
