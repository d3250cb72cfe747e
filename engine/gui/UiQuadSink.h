#pragma once
// Where a graphic puts its quads: it gives corners in its node's local space
// (canvas units, y up) and texture coordinates (origin top-left), the sink
// maps them to screen pixels, multiplies the colour by the inherited tint
// (canvas group alpha), applies the clip rectangle and drops quads that lie
// wholly outside the screen or the clip.

#include "engine/core/Math.h"
#include "engine/graphics/UiDrawList.h"

namespace engine {

class UiQuadSink {
public:
    UiQuadSink(UiDrawList& out, const Mat4& screenFromLocal, Color multiplier, UiRect clip, Vec2 screenSize,
               float pixelsPerUnit)
        : out(out), m(screenFromLocal), multiplier(multiplier), clip(clip), screen(screenSize), pixelsPerUnit(pixelsPerUnit)
    {
    }

    // Corners top-left, top-right, bottom-right, bottom-left (the renderer
    // draws the fan 0-1-2, 0-2-3, so any convex polygon of up to four
    // points starting anywhere works).
    void Add(const Image* image, const Vec2 (&corners)[4], const Vec2 (&uv)[4], Color color);
    // An axis-aligned local rectangle (x0, y0 bottom-left; x1, y1 top-right)
    // with texture rectangle u0, v0 (top-left) to u1, v1 (bottom-right).
    void AddRect(const Image* image, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                 Color color);

    // Screen pixels per local unit along x (the canvas scale factor times
    // any node scale): text picks its glyph size from it.
    float PixelsPerUnit() const { return pixelsPerUnit; }
    std::size_t Count() const { return out.quads.size(); }

private:
    UiDrawList& out;
    Mat4 m;
    Color multiplier;
    UiRect clip;
    Vec2 screen;
    float pixelsPerUnit;
};

} // namespace engine
