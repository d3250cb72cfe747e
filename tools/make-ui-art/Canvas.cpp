/*
 * Draws shapes into a float picture and converts it to 8-bit pixels. Colours are kept
 * premultiplied by their alpha: Put multiplies each incoming colour as it blends, Draw combines
 * two canvases that are both in that form already, and ToImage divides the alpha out again. Code
 * that touches px directly must keep to this form.
 */
#include "Canvas.h"

#include <cmath>

namespace uiart {

Canvas::Canvas(int width, int height) : width(width), height(height), px(static_cast<std::size_t>(width) * height) {}

// Blends one pixel, with coverage scaling the colour's own alpha. The position is not checked
// here, so callers must stay inside the canvas.
void Canvas::Put(int x, int y, Rgba c, float coverage, Blend blend)
{
    Px& d = px[Index(x, y)];
    const float a = c.a * coverage;
    if (a <= 0) return;
    switch (blend) {
    case Blend::Over: {
        const float k = 1 - a;
        d = {c.r * a + d.r * k, c.g * a + d.g * k, c.b * a + d.b * k, a + d.a * k};
        break;
    }
    // Paints only where something is already drawn: the new colour is weighted by the alpha below,
    // which itself stays unchanged. An empty pixel stays empty.
    case Blend::Atop: {
        const float k = 1 - a;
        d = {c.r * a * d.a + d.r * k, c.g * a * d.a + d.g * k, c.b * a * d.a + d.b * k, d.a};
        break;
    }
    // Brightens, and raises the alpha as well, so a glow shows on an empty canvas too; each
    // channel stops at 1.
    case Blend::Add: {
        d.r = std::min(1.0f, d.r + c.r * a);
        d.g = std::min(1.0f, d.g + c.g * a);
        d.b = std::min(1.0f, d.b + c.b * a);
        d.a = std::min(1.0f, d.a + a);
        break;
    }
    // Only the alpha of the paint counts here; its colour is ignored.
    case Blend::Erase: {
        const float k = 1 - a;
        d = {d.r * k, d.g * k, d.b * k, d.a * k};
        break;
    }
    }
}

void Canvas::Fill(const Shape& shape, const Paint& paint, float soft, Blend blend)
{
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Shapes are sampled at the pixel's centre.
            const Vec p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            const float d = shape(p);
            // The shape gives a signed distance, negative inside. A hard edge is smoothed over one
            // pixel: d = 0 gives 0.5, d = 0.25 gives 0.25, and from d = 0.5 outwards nothing is
            // drawn. A positive soft spreads the fade from -soft to soft.
            const float coverage = soft > 0 ? 1 - SmoothStep(-soft, soft, d) : Clamp01(0.5f - d);
            if (coverage <= 0) continue;
            Put(x, y, paint(p), coverage, blend);
        }
    }
}

void Canvas::Draw(const Canvas& other, int ox, int oy)
{
    for (int y = 0; y < other.height; ++y) {
        const int ty = oy + y;
        if (ty < 0 || ty >= height) continue;
        for (int x = 0; x < other.width; ++x) {
            const int tx = ox + x;
            if (tx < 0 || tx >= width) continue;
            const Px& s = other.px[other.Index(x, y)];
            Px& d = px[Index(tx, ty)];
            const float k = 1 - s.a;
            // The source colour already contains its alpha, so it is added without multiplying
            // again.
            d = {s.r + d.r * k, s.g + d.g * k, s.b + d.b * k, s.a + d.a * k};
        }
    }
}

engine::Image Canvas::ToImage() const
{
    engine::Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0f)); };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Px& p = px[Index(x, y)];
            std::uint8_t* out = &image.pixels[Index(x, y) * 4];
            const std::uint8_t alpha = byte(p.a);
            // Leaves the pixel all zero, and keeps an alpha of 0 out of the divisions below.
            if (alpha == 0) continue;
            out[0] = byte(p.r / p.a);
            out[1] = byte(p.g / p.a);
            out[2] = byte(p.b / p.a);
            out[3] = alpha;
        }
    }
    // One ring of bleed is what bilinear sampling at 1:1 or larger reaches.
    std::vector<std::uint8_t> source = image.pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (source[Index(x, y) * 4 + 3] != 0) continue;
            int sum[3] = {0, 0, 0}, n = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                    const std::uint8_t* q = &source[Index(nx, ny) * 4];
                    if (q[3] == 0) continue;
                    for (int c = 0; c < 3; ++c) sum[c] += q[c];
                    ++n;
                }
            }
            if (n == 0) continue;
            std::uint8_t* out = &image.pixels[Index(x, y) * 4];
            // Adding n / 2 rounds to the nearest: a sum of 5 over 2 pixels gives 3.
            for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
        }
    }
    return image;
}

// Cell (0, 0) gets `a`. With cell = 8, pixel (9, 3) lies in cell (1, 0), an odd sum, and gets `b`.
// A cell of 0 would divide by zero.
Canvas Checkerboard(int width, int height, int cell, Rgba a, Rgba b)
{
    Canvas c(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) c.Put(x, y, ((x / cell + y / cell) % 2 == 0) ? a : b, 1);
    return c;
}

} // namespace uiart
