#pragma once
// Shapes as signed distance fields: the distance in pixels from a point to
// the shape's edge, negative inside. Drawing turns the distance into
// coverage, which gives every edge the same one-pixel anti-aliasing, and
// growing, shrinking, outlining and combining shapes are one-line
// operations on distances.

#include "Geometry.h"

#include <functional>
#include <vector>

namespace uiart {

class Shape {
public:
    using Field = std::function<float(Vec)>;
    explicit Shape(Field field) : field(std::move(field)) {}
    float operator()(Vec p) const { return field(p); }

private:
    Field field;
};

Shape Circle(Vec centre, float radius);
Shape Ellipse(Vec centre, float rx, float ry);
Shape RoundRect(Box box, float radius);
Shape Rect(Box box);
// Any simple polygon, corners in either winding order.
Shape Polygon(std::vector<Vec> corners);
// A line from a to b with round ends, `width` across.
Shape Capsule(Vec a, Vec b, float width);
// Connected round-ended lines through the points.
Shape Polyline(std::vector<Vec> points, float width);
// Part of a circle's edge from `fromDegrees` to `toDegrees` (clockwise as
// seen, y being down), as a round-ended line `width` across.
Shape Arc(Vec centre, float radius, float fromDegrees, float toDegrees, float width);
Shape Star(Vec centre, int points, float outer, float inner, float degrees = -90);
// The part of the plane on the side of the line through `p` that `normal` points to.
Shape HalfPlane(Vec p, Vec normal);

Shape Union(const Shape& a, const Shape& b);
Shape Union(std::vector<Shape> shapes);
// Blends the two where they meet, over about k pixels.
Shape SmoothUnion(const Shape& a, const Shape& b, float k);
Shape Intersect(const Shape& a, const Shape& b);
Shape Subtract(const Shape& a, const Shape& cut);

// Moves every edge outwards by d (inwards for negative d), rounding corners.
Shape Grow(const Shape& s, float d);
// A band `width` wide centred on the edge.
Shape Outline(const Shape& s, float width);
Shape Move(const Shape& s, Vec offset);
Shape Rotate(const Shape& s, Vec centre, float degrees);
Shape Scale(const Shape& s, Vec centre, float factor);
// Reflected in the vertical line x = axis.
Shape MirrorX(const Shape& s, float axis);

} // namespace uiart
