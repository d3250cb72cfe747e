/*
 * Turns the quads a graphic gives in local space into screen quads appended to the draw list.
 * AddRect just arranges corners for Add, which transforms, culls and tints them.
 */
#include "engine/gui/UiQuadSink.h"

#include <algorithm>

namespace engine {

void UiQuadSink::Add(const Image* image, const Vec2 (&corners)[4], const Vec2 (&uv)[4], Color color)
{
    UiQuad q;
    q.image = image;
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (int i = 0; i < 4; ++i) {
        const Vec3 s = m.TransformPoint({corners[i].x, corners[i].y, 0});
        q.corners[i] = {s.x, s.y};
        q.uv[i] = uv[i];
        minX = std::min(minX, s.x);
        maxX = std::max(maxX, s.x);
        minY = std::min(minY, s.y);
        maxY = std::max(maxY, s.y);
    }
    // Both tests use the quad's screen bounding box, so a rotated quad may pass although its shape
    // lies outside. Touching an edge counts as inside.
    if (maxX < 0 || maxY < 0 || minX > screen.x || minY > screen.y) return;
    if (clip.w > 0 && (maxX < clip.x || maxY < clip.y || minX > clip.x + clip.w || minY > clip.y + clip.h)) return;
    q.color = {color.r * multiplier.r, color.g * multiplier.g, color.b * multiplier.b, color.a * multiplier.a};
    if (q.color.a <= 0) return;
    q.clip = clip;
    out.quads.push_back(q);
}

void UiQuadSink::AddRect(const Image* image, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                         float v1, Color color)
{
    // Local y points up while v grows downwards, so y1 pairs with v0.
    const Vec2 corners[4] = {{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
    const Vec2 uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    Add(image, corners, uv, color);
}

} // namespace engine
