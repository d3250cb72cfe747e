#pragma once
// A picture being drawn: premultiplied float RGBA, so layers blend without
// rounding until the very end.

#include "Color.h"
#include "Paint.h"
#include "Shape.h"

#include "engine/graphics/Image.h"

#include <vector>

namespace uiart {

enum class Blend {
    Over, // the usual: paint on top
    Atop, // paint only where something is already drawn (shading inside a finished shape)
    Add,  // brighten (glows, sparkles)
    Erase // cut away by the paint's alpha
};

struct Px {
    float r = 0, g = 0, b = 0, a = 0; // premultiplied
};

class Canvas {
public:
    Canvas(int width, int height);

    int Width() const { return width; }
    int Height() const { return height; }
    Box Bounds() const { return {0, 0, static_cast<float>(width), static_cast<float>(height)}; }

    // Anti-aliased over one pixel; with `soft` > 0 the edge fades over
    // `soft` pixels on either side instead (shadows, glows).
    void Fill(const Shape& shape, const Paint& paint, float soft = 0, Blend blend = Blend::Over);
    void Put(int x, int y, Rgba color, float coverage, Blend blend = Blend::Over);
    // Draws another canvas with its top-left corner at (x, y), whole pixels.
    void Draw(const Canvas& other, int x, int y);
    // The canvas's pixels as shapes' coverage: the alpha of each pixel.
    float AlphaAt(int x, int y) const { return px[Index(x, y)].a; }
    const Px& At(int x, int y) const { return px[Index(x, y)]; }
    Px& At(int x, int y) { return px[Index(x, y)]; }

    // 8-bit straight alpha. Fully transparent pixels next to drawn ones take
    // their neighbours' colour, so bilinear filtering of the straight-alpha
    // picture shows no dark fringe.
    engine::Image ToImage() const;

private:
    std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * width + x; }
    int width, height;
    std::vector<Px> px;
};

// A checkerboard backdrop, for previews of see-through sprites.
Canvas Checkerboard(int width, int height, int cell, Rgba a, Rgba b);

} // namespace uiart
