/*
 * Blends two colours weighted by their alpha, and shifts a colour lighter or darker while keeping
 * its alpha.
 */
#include "Color.h"

#include "Geometry.h"

namespace uiart {

Rgba Mix(Rgba a, Rgba b, float t)
{
    const float alpha = Lerp(a.a, b.a, t);
    // With nothing visible the division by alpha below would be by zero, so the plain channels are
    // blended.
    if (alpha <= 0) return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), 0};
    const auto channel = [&](float x, float y) { return Lerp(x * a.a, y * b.a, t) / alpha; };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), alpha};
}

Rgba Shade(Rgba c, float amount)
{
    constexpr Rgba deep = Hex(0x1c1238);
    const Rgba target = amount < 0 ? deep : white;
    const float t = Clamp01(amount < 0 ? -amount : amount);
    return {Lerp(c.r, target.r, t), Lerp(c.g, target.g, t), Lerp(c.b, target.b, t), c.a};
}

} // namespace uiart
