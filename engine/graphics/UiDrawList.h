#pragma once
// What the UI toolkit hands the renderer each frame: textured, tinted quads in
// back-to-front order, in screen pixels with the origin at the top-left.
// Text arrives as quads over a font's glyph page. The list is cleared and
// refilled every frame; its storage is kept, so a warm frame allocates nothing.

#include "engine/core/Math.h"
#include "engine/graphics/Image.h"

#include <vector>

namespace engine {

struct UiRect {
    float x = 0, y = 0, w = 0, h = 0;
};

struct UiQuad {
    const Image* image = nullptr; // null: plain colour
    // Corners in screen pixels: top-left, top-right, bottom-right, bottom-left
    // (quads may be rotated or scaled by their rect transforms).
    Vec2 corners[4];
    // Texture coordinates of the same corners, 0..1, origin top-left.
    Vec2 uv[4];
    Color color;
    // Pixels outside the clip rect are not drawn (scroll views); w <= 0: none.
    UiRect clip;
};

struct UiDrawList {
    std::vector<UiQuad> quads;
    void Clear() { quads.clear(); }
};

} // namespace engine
