#pragma once
// Colours with straight (not premultiplied) alpha, channels 0..1.

#include <cstdint>

namespace uiart {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

constexpr Rgba Hex(std::uint32_t rgb, float alpha = 1)
{
    return {static_cast<float>((rgb >> 16) & 0xff) / 255.0f, static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
            static_cast<float>(rgb & 0xff) / 255.0f, alpha};
}

constexpr Rgba WithAlpha(Rgba c, float alpha) { return {c.r, c.g, c.b, alpha}; }

// Blends as premultiplied colours, so a see-through end does not drag the
// colour of the other towards its own invisible hue.
Rgba Mix(Rgba a, Rgba b, float t);
// Negative amounts darken towards a deep violet (richer than black for
// outlines and shadows), positive ones lighten towards white.
Rgba Shade(Rgba c, float amount);

inline constexpr Rgba white = Hex(0xffffff);
inline constexpr Rgba clear = Hex(0x000000, 0);

} // namespace uiart
