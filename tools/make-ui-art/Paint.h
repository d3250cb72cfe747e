#pragma once
// What fills a shape: a colour for every point.

#include "Color.h"
#include "Geometry.h"

#include <functional>
#include <vector>

namespace uiart {

struct Stop {
    float at = 0; // 0..1 along the gradient
    Rgba color;
};

class Paint {
public:
    using Source = std::function<Rgba(Vec)>;
    explicit Paint(Source source) : source(std::move(source)) {}
    Paint(Rgba color) : source([color](Vec) { return color; }) {}
    Rgba operator()(Vec p) const { return source(p); }

private:
    Source source;
};

// Colour along the line from `from` to `to`, held beyond both ends.
Paint Linear(Vec from, Vec to, std::vector<Stop> stops);
// Top-to-bottom between two rows.
Paint Vertical(float y0, float y1, Rgba top, Rgba bottom);
Paint Radial(Vec centre, float radius, std::vector<Stop> stops);
// Radial with a different radius across and down.
Paint RadialOval(Vec centre, float rx, float ry, std::vector<Stop> stops);

// The colour of a gradient at t (stops sorted by `at`).
Rgba Sample(const std::vector<Stop>& stops, float t);

} // namespace uiart
