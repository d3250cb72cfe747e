/*
 * Describes shapes as signed distance functions: negative inside, zero on the edge, positive
 * outside. Basic shapes compute the distance from a point, and the combining functions wrap other
 * shapes and adjust either the point or the result. The closures hold their inputs by value, so a
 * shape does not depend on the ones it was built from staying alive. Nothing is computed until a
 * point is passed in.
 */
#include "Shape.h"

#include <cmath>
#include <limits>

namespace uiart {

Shape Circle(Vec centre, float radius)
{
    return Shape([=](Vec p) { return Length(p - centre) - radius; });
}

Shape Ellipse(Vec centre, float rx, float ry)
{
    // Distance estimate from the field's value over its gradient: exact on
    // the edge, which is where anti-aliasing needs it.
    return Shape([=](Vec p) {
        const Vec d = p - centre;
        const float k0 = std::sqrt((d.x * d.x) / (rx * rx) + (d.y * d.y) / (ry * ry));
        const float k1 = std::sqrt((d.x * d.x) / (rx * rx * rx * rx) + (d.y * d.y) / (ry * ry * ry * ry));
        // At the exact centre the division below would be 0 / 0, so the distance to the nearest
        // edge is returned directly.
        if (k1 <= 0) return -std::min(rx, ry);
        return k0 * (k0 - 1) / k1;
    });
}

Shape RoundRect(Box box, float radius)
{
    const Vec c = box.Centre();
    // Limited to half the shorter side, so a large radius gives a pill shape and half below never
    // turns negative.
    const float r = std::max(0.0f, std::min({radius, box.Width() / 2, box.Height() / 2}));
    const Vec half{box.Width() / 2 - r, box.Height() / 2 - r};
    return Shape([=](Vec p) {
        const Vec q{std::abs(p.x - c.x) - half.x, std::abs(p.y - c.y) - half.y};
        const Vec outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
        // The first term measures outside the inner rectangle, the second inside it. For a 40 x 20
        // box with radius 5, the point 20 right of the centre has q (5, -5), giving 5 + 0 - 5 = 0,
        // on the edge.
        return Length(outside) + std::min(std::max(q.x, q.y), 0.0f) - r;
    });
}

Shape Rect(Box box) { return RoundRect(box, 0); }

Shape Polygon(std::vector<Vec> v)
{
    return Shape([v = std::move(v)](Vec p) {
        float best = std::numeric_limits<float>::max();
        float sign = 1;
        const std::size_t n = v.size();
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
            const Vec e = v[j] - v[i];
            const Vec w = p - v[i];
            // Nearest point on this edge, held between its ends. Neighbouring corners must differ,
            // or this divides by zero.
            const float t = Clamp01(Dot(w, e) / Dot(e, e));
            const Vec b = w - e * t;
            best = std::min(best, Dot(b, b));
            // Crossing count along a horizontal ray decides inside or out.
            const bool above = p.y >= v[i].y, below = p.y < v[j].y, left = e.x * w.y > e.y * w.x;
            // Each crossing flips the sign, so the corners may run in either direction.
            if ((above && below && left) || (!above && !below && !left)) sign = -sign;
        }
        return sign * std::sqrt(best);
    });
}

Shape Capsule(Vec a, Vec b, float width)
{
    const float r = width / 2;
    return Shape([=](Vec p) {
        const Vec ab = b - a, ap = p - a;
        const float len2 = Dot(ab, ab);
        // If both ends coincide, the capsule becomes a circle.
        const float t = len2 > 0 ? Clamp01(Dot(ap, ab) / len2) : 0;
        return Length(ap - ab * t) - r;
    });
}

Shape Polyline(std::vector<Vec> points, float width)
{
    std::vector<Shape> parts;
    // Fewer than two points give no parts, and the empty union is far outside everywhere.
    for (std::size_t i = 1; i < points.size(); ++i) parts.push_back(Capsule(points[i - 1], points[i], width));
    return Union(std::move(parts));
}

Shape Arc(Vec centre, float radius, float fromDegrees, float toDegrees, float width)
{
    constexpr int steps = 32;
    std::vector<Vec> points;
    for (int i = 0; i <= steps; ++i)
        points.push_back(Polar(centre, radius, Lerp(fromDegrees, toDegrees, static_cast<float>(i) / steps)));
    return Polyline(std::move(points), width);
}

Shape Star(Vec centre, int points, float outer, float inner, float degrees)
{
    std::vector<Vec> corners;
    // Outer and inner corners alternate. Five points give ten corners, 36 degrees apart.
    for (int i = 0; i < points * 2; ++i)
        corners.push_back(Polar(centre, i % 2 == 0 ? outer : inner, degrees + 180.0f * static_cast<float>(i) / points));
    return Polygon(std::move(corners));
}

Shape HalfPlane(Vec p0, Vec normal)
{
    const float len = Length(normal);
    const Vec n = normal * (1 / len);
    // The side the normal points to counts as inside: {0, -1} keeps what lies above p0, as y grows
    // downwards.
    return Shape([=](Vec p) { return -Dot(p - p0, n); });
}

Shape Union(const Shape& a, const Shape& b)
{
    return Shape([=](Vec p) { return std::min(a(p), b(p)); });
}

Shape Union(std::vector<Shape> shapes)
{
    return Shape([shapes = std::move(shapes)](Vec p) {
        float d = std::numeric_limits<float>::max();
        for (const Shape& s : shapes) d = std::min(d, s(p));
        return d;
    });
}

Shape SmoothUnion(const Shape& a, const Shape& b, float k)
{
    return Shape([=](Vec p) {
        const float da = a(p), db = b(p);
        // Falls from 1 where the distances are equal to 0 where they differ by k, so the join is
        // filled just near the seam. With k 8 and both distances 2, the result is 2 - 8 / 4 = 0. k
        // must be above zero.
        const float h = std::max(k - std::abs(da - db), 0.0f) / k;
        return std::min(da, db) - h * h * k * 0.25f;
    });
}

Shape Intersect(const Shape& a, const Shape& b)
{
    return Shape([=](Vec p) { return std::max(a(p), b(p)); });
}

Shape Subtract(const Shape& a, const Shape& cut)
{
    // Negating the distance turns the cut inside out, so this is an intersection with everything
    // outside it.
    return Shape([=](Vec p) { return std::max(a(p), -cut(p)); });
}

Shape Grow(const Shape& s, float d)
{
    return Shape([=](Vec p) { return s(p) - d; });
}

Shape Outline(const Shape& s, float width)
{
    // The band is centred on the old edge, with half the width on either side.
    return Shape([=](Vec p) { return std::abs(s(p)) - width / 2; });
}

Shape Move(const Shape& s, Vec offset)
{
    // The point moves the opposite way to the shape; Rotate() negates its angle for the same
    // reason.
    return Shape([=](Vec p) { return s(p - offset); });
}

Shape Rotate(const Shape& s, Vec centre, float degrees)
{
    return Shape([=](Vec p) { return s(RotateAround(p, centre, -degrees)); });
}

Shape Scale(const Shape& s, Vec centre, float factor)
{
    // Multiplying by the factor turns the result back into real pixels, so a later Grow() or
    // Outline() keeps its stated width.
    return Shape([=](Vec p) { return s(centre + (p - centre) * (1 / factor)) * factor; });
}

Shape MirrorX(const Shape& s, float axis)
{
    return Shape([=](Vec p) { return s({2 * axis - p.x, p.y}); });
}

} // namespace uiart
