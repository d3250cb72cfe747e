#include "FloorTextures.h"

#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace art3d {
namespace {

constexpr int kSize = 256;

struct Rgb3 {
    float r, g, b;
};

Rgb3 Lerp(Rgb3 a, Rgb3 b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb3 Mul(Rgb3 a, float k) { return {a.r * k, a.g * k, a.b * k}; }
Rgb3 Add(Rgb3 a, Rgb3 b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
constexpr Rgb3 C(int r, int g, int b) { return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f}; }

float Smooth(float e0, float e1, float x)
{
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

std::uint32_t Hash(int x, int y, std::uint32_t seed)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

float Hash01(int x, int y, std::uint32_t seed) { return static_cast<float>(Hash(x, y, seed) & 0xffffff) / 16777216.0f; }

// Value noise on a lattice of `period` cells per texture side, wrapping, so
// the picture tiles.
float Noise(float u, float v, int period, std::uint32_t seed)
{
    const float x = u * static_cast<float>(period), y = v * static_cast<float>(period);
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    auto at = [&](int i, int j) { return Hash01(((i % period) + period) % period, ((j % period) + period) % period, seed); };
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

float Fbm(float u, float v, int period, int octaves, std::uint32_t seed)
{
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += Noise(u, v, period << i, seed + static_cast<std::uint32_t>(i) * 17u) * amp;
        norm += amp;
        amp *= 0.5f;
    }
    return sum / norm;
}

// Per-pixel grain that still tiles (hash of the pixel).
float Grain(int x, int y, std::uint32_t seed) { return Hash01(x, y, seed); }

// Coverage of a band [a, b] at coordinate t, softened by one pixel.
float Band(float t, float a, float b)
{
    const float px = 1.0f / kSize;
    return Smooth(a - px, a + px, t) * (1 - Smooth(b - px, b + px, t));
}

// The road's lines, the same place on every texture: edge lines just inside
// the kerbs, a dashed centre line with two dashes per tile. Symmetric across
// the road, so a corner's mitred halves meet.
float EdgeLines(float u) { return std::max(Band(u, 0.09f, 0.115f), Band(u, 0.885f, 0.91f)); }
float CentreDashes(float u, float v)
{
    const float along = std::fmod(v * 2.0f, 1.0f);
    return Band(u, 0.486f, 0.514f) * Band(along, 0.22f, 0.72f);
}

engine::Image Paint(const std::string& name, Rgb3 (*pixel)(int x, int y, float u, float v))
{
    engine::Image img;
    img.width = img.height = kSize;
    img.name = name;
    img.pixels.resize(static_cast<std::size_t>(kSize * kSize * 4));
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / kSize, v = (static_cast<float>(y) + 0.5f) / kSize;
            const Rgb3 c = pixel(x, y, u, v);
            std::uint8_t* p = &img.pixels[static_cast<std::size_t>((y * kSize + x) * 4)];
            p[0] = static_cast<std::uint8_t>(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255));
            p[1] = static_cast<std::uint8_t>(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255));
            p[2] = static_cast<std::uint8_t>(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255));
            p[3] = 255;
        }
    return img;
}

Rgb3 Asphalt(int x, int y, float u, float v)
{
    const float n = Fbm(u, v, 8, 4, 3);
    const float g = Grain(x, y, 5);
    Rgb3 c = Lerp(C(70, 74, 84), C(92, 96, 106), n);
    c = Add(c, Mul({1, 1, 1}, (g - 0.5f) * 0.07f));
    // Darker wear where the wheels run.
    const float wear = std::exp(-std::pow((u - 0.3f) / 0.07f, 2.0f)) + std::exp(-std::pow((u - 0.7f) / 0.07f, 2.0f));
    c = Mul(c, 1 - 0.07f * wear);
    const float paint = std::max(EdgeLines(u), CentreDashes(u, v)) * (0.82f + 0.18f * Fbm(u, v, 32, 2, 9));
    return Lerp(c, C(244, 244, 236), paint);
}

Rgb3 Desert(int x, int y, float u, float v)
{
    const float n = Fbm(u, v, 4, 5, 41);
    const float g = Grain(x, y, 43);
    // Wind ripples across the road, bent by noise.
    const float ripple = 0.5f + 0.5f * std::sin((v * 18.0f + n * 2.5f) * 2 * engine::kPi);
    Rgb3 c = Lerp(C(212, 168, 108), C(236, 200, 142), n * 0.7f + ripple * 0.3f);
    c = Add(c, Mul({1, 1, 1}, (g - 0.5f) * 0.08f));
    // Scattered pebbles.
    const float pebble = Smooth(0.82f, 0.86f, Noise(u, v, 64, 47)) * Smooth(0.6f, 0.7f, Noise(u, v, 16, 49));
    c = Lerp(c, C(168, 124, 84), pebble * 0.8f);
    // Faded, sand-blown paint.
    const float worn = Smooth(0.3f, 0.55f, Fbm(u, v, 16, 3, 53));
    const float paint = std::max(EdgeLines(u), CentreDashes(u, v)) * worn;
    return Lerp(c, C(250, 236, 206), paint * 0.85f);
}

Rgb3 Snow(int x, int y, float u, float v)
{
    const float n = Fbm(u, v, 8, 4, 61);
    const float g = Grain(x, y, 63);
    // A little below white: the sun brightens the road top, and the detail should survive it.
    Rgb3 c = Lerp(C(204, 217, 236), C(230, 238, 250), n);
    c = Add(c, Mul({1, 1, 1}, (g - 0.5f) * 0.035f));
    // Packed tyre tracks, bluer and a touch darker, with tread marks.
    for (float centre : {0.3f, 0.7f}) {
        const float track = 1 - Smooth(0.045f, 0.075f, std::fabs(u - centre));
        const float tread = 0.5f + 0.5f * std::sin(v * 96.0f * engine::kPi);
        c = Lerp(c, Lerp(C(176, 194, 222), C(192, 208, 232), tread), track * 0.75f);
    }
    // Ice-blue lines.
    const float paint = std::max(EdgeLines(u), CentreDashes(u, v)) * (0.7f + 0.3f * Fbm(u, v, 16, 2, 67));
    return Lerp(c, C(96, 160, 236), paint);
}

Rgb3 Meadow(int x, int y, float u, float v)
{
    const float n = Fbm(u, v, 8, 4, 81);
    const float g = Grain(x, y, 83);
    // A mown lawn: light and dark bands along the road, blades of grass on top.
    const float mow = Band(std::fmod(v * 4.0f, 1.0f), 0.0f, 0.5f);
    Rgb3 c = Lerp(C(98, 178, 72), C(128, 204, 88), mow * 0.75f + n * 0.25f);
    const float blade = Noise(u * 1.0f, v * 1.0f, 128, 85);
    c = Mul(c, 0.9f + 0.2f * blade);
    c = Add(c, Mul({1, 1, 1}, (g - 0.5f) * 0.05f));
    // A few flowers.
    const float flower = Smooth(0.9f, 0.93f, Noise(u, v, 64, 87)) * Smooth(0.55f, 0.7f, Noise(u, v, 8, 89));
    c = Lerp(c, Hash01(x / 6, y / 6, 91) > 0.5f ? C(255, 244, 130) : C(255, 255, 255), flower);
    const float paint = std::max(EdgeLines(u), CentreDashes(u, v)) * (0.85f + 0.15f * blade);
    return Lerp(c, C(250, 252, 244), paint);
}

Rgb3 Neon(int x, int y, float u, float v)
{
    const float n = Fbm(u, v, 4, 3, 101);
    const float g = Grain(x, y, 103);
    Rgb3 c = Lerp(C(20, 14, 44), C(36, 22, 70), n);
    c = Add(c, Mul({1, 1, 1}, (g - 0.5f) * 0.02f));
    // A faint grid.
    const float gu = std::fabs(std::fmod(u * 4.0f + 0.5f, 1.0f) - 0.5f), gv = std::fabs(std::fmod(v * 4.0f + 0.5f, 1.0f) - 0.5f);
    const float grid = std::max(1 - Smooth(0.0f, 0.03f, gu), 1 - Smooth(0.0f, 0.03f, gv));
    c = Lerp(c, C(70, 40, 150), grid * 0.55f);
    // Glowing lines: a bright core and a soft halo.
    const float edgeDist = std::min(std::fabs(u - 0.1f), std::fabs(u - 0.9f));
    const float edgeGlow = std::exp(-edgeDist * edgeDist / 0.0009f);
    c = Add(c, Mul(C(255, 60, 200), 0.55f * edgeGlow));
    c = Lerp(c, C(255, 190, 245), EdgeLines(u));
    const float along = std::fmod(v * 2.0f, 1.0f);
    const float dashMask = Smooth(0.18f, 0.24f, along) * (1 - Smooth(0.70f, 0.76f, along));
    const float dashGlow = std::exp(-std::pow(u - 0.5f, 2.0f) / 0.0006f) * dashMask;
    c = Add(c, Mul(C(40, 230, 255), 0.55f * dashGlow));
    return Lerp(c, C(200, 250, 255), CentreDashes(u, v));
}

} // namespace

std::vector<TextureArt> MakeFloorTextures()
{
    return {
        {"Texture/Floor/asphalt.png", Paint("asphalt", Asphalt)},
        {"Texture/Floor/desert.png", Paint("desert", Desert)},
        {"Texture/Floor/snow.png", Paint("snow", Snow)},
        {"Texture/Floor/meadow.png", Paint("meadow", Meadow)},
        {"Texture/Floor/neon.png", Paint("neon", Neon)},
    };
}

} // namespace art3d
