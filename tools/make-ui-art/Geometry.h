#pragma once
// Points and boxes in sprite pixels: x to the right, y down, a pixel's centre
// at (column + 0.5, row + 0.5).

#include <algorithm>
#include <cmath>

namespace uiart {

inline constexpr float pi = 3.14159265358979f;

struct Vec {
    float x = 0, y = 0;
};

inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
inline Vec operator*(Vec a, float k) { return {a.x * k, a.y * k}; }
inline float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
inline float Cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }
inline float Length(Vec a) { return std::sqrt(Dot(a, a)); }
inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline Vec Lerp(Vec a, Vec b, float t) { return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t)}; }
inline float SmoothStep(float e0, float e1, float v)
{
    const float t = Clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
// The point at `degrees` (0 = right, 90 = down) and `radius` from `centre`.
inline Vec Polar(Vec centre, float radius, float degrees)
{
    const float a = degrees * pi / 180;
    return {centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)};
}
inline Vec RotateAround(Vec p, Vec centre, float degrees)
{
    const float a = degrees * pi / 180, c = std::cos(a), s = std::sin(a);
    const Vec d = p - centre;
    return {centre.x + d.x * c - d.y * s, centre.y + d.x * s + d.y * c};
}

// An axis-aligned box from (x0, y0) to (x1, y1).
struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float Width() const { return x1 - x0; }
    float Height() const { return y1 - y0; }
    Vec Centre() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
    Box Inset(float d) const { return {x0 + d, y0 + d, x1 - d, y1 - d}; }
    Box Moved(float dx, float dy) const { return {x0 + dx, y0 + dy, x1 + dx, y1 + dy}; }
};

} // namespace uiart
