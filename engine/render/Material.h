#pragma once
// How a surface looks: a base colour, an optional picture, lit by the sun or
// not, and how it blends. Transparent and additive surfaces are drawn after
// the opaque ones, farthest first, and do not write depth.

#include "engine/core/Math.h"
#include "engine/graphics/Image.h"

namespace engine {

enum class BlendMode {
    Opaque,
    Transparent, // colour alpha (and the picture's) blends over what is behind
    Additive     // adds light: sparks, glows, nitro flames
};

struct Material {
    Color color = Color::White();
    // Usually from ImageCache; multiplied with color and the vertex colours.
    const Image* texture = nullptr;
    bool lit = true;
    BlendMode blend = BlendMode::Opaque;
    // Draw the back faces too (thin planes seen from both sides).
    bool doubleSided = false;
    // An opaque mesh with an outline colour (alpha above 0) gets a two-tone
    // rim outlineWidth world units wide: a dark line next to it, then the
    // colour, so it stands out from light and dark ground alike.
    Color outline{0, 0, 0, 0};
    float outlineWidth = 0.08f;
};

} // namespace engine
