/*
 * Turns an image component into textured quads: one stretched quad, a nine-slice grid, or a part
 * of the picture for a fill. Populate handles slicing first and returns, then fits the aspect
 * ratio, draws plain and full images as one quad, and leaves partial fills to the switch. Canvas y
 * runs up while texture v runs down, so each branch pairs the low y edge with the larger v.
 */
#include "engine/gui/UiImage.h"

#include "engine/gui/UiQuadSink.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

struct UvRect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1; // v0 top, v1 bottom
};

UvRect SpriteUv(const Sprite* s)
{
    // Without a usable picture the default 0 to 1 rectangle is returned, which also avoids
    // dividing by zero.
    if (!s || !s->image || s->image->width <= 0 || s->image->height <= 0) return {};
    const float iw = static_cast<float>(s->image->width), ih = static_cast<float>(s->image->height);
    return {s->x / iw, s->y / ih, (s->x + s->w) / iw, (s->y + s->h) / ih};
}

// Shrinks one side to match the sprite's ratio, and the pivot shares out the space left over. A
// 128 by 96 sprite in a 200 by 100 rectangle becomes 133.3 wide; with pivot.x at 0.5 it moves
// right by 33.3.
LayoutRect PreserveAspect(const LayoutRect& r, const Sprite* s, Vec2 pivot)
{
    if (!s || s->w <= 0 || s->h <= 0 || r.width <= 0 || r.height <= 0) return r;
    const float spriteRatio = static_cast<float>(s->w) / static_cast<float>(s->h);
    const float rectRatio = r.width / r.height;
    LayoutRect out = r;
    if (spriteRatio > rectRatio) {
        out.height = r.width / spriteRatio;
        out.y += (r.height - out.height) * pivot.y;
    } else {
        out.width = r.height * spriteRatio;
        out.x += (r.width - out.width) * pivot.x;
    }
    return out;
}

// Point on the border of the square [-1, 1]^2 in direction d.
Vec2 SquareBorder(Vec2 d)
{
    // Dividing by the larger component pushes the point out to the square's edge: the 45 degree
    // direction (0.707, 0.707) becomes the corner (1, 1).
    const float m = std::max(std::fabs(d.x), std::fabs(d.y));
    return m > 0 ? Vec2{d.x / m, d.y / m} : Vec2{};
}

// Positive angles turn counter-clockwise, as y points up.
Vec2 Rotate(Vec2 v, float degrees)
{
    const float a = degrees * kDegToRad;
    const float c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

} // namespace

void UiImage::SetTexture(const Image* picture)
{
    if (!picture) {
        sprite = nullptr;
        return;
    }
    ownSprite.image = picture;
    ownSprite.name = picture->name;
    ownSprite.x = ownSprite.y = 0;
    ownSprite.w = picture->width;
    ownSprite.h = picture->height;
    // ownSprite is reused between calls, so its origin and borders are reset along with the size.
    ownSprite.borderLeft = ownSprite.borderBottom = ownSprite.borderRight = ownSprite.borderTop = 0;
    sprite = &ownSprite;
}

void UiImage::SetNativeSize()
{
    if (sprite) Rect().SetSize({static_cast<float>(sprite->w), static_cast<float>(sprite->h)});
}

void UiImage::Populate(UiQuadSink& sink, const LayoutRect& full)
{
    const Image* picture = sprite ? sprite->image : nullptr;
    const UvRect uv = SpriteUv(sprite);
    const Color c = DrawColor();
    const Vec2 pivot = Rect().Pivot();

    // A sliced image without borders falls through and is drawn as one stretched quad.
    if (type == ImageType::Sliced && sprite &&
        (sprite->borderLeft | sprite->borderRight | sprite->borderBottom | sprite->borderTop) != 0) {
        const float iw = static_cast<float>(picture ? picture->width : 1);
        const float ih = static_cast<float>(picture ? picture->height : 1);
        float l = static_cast<float>(sprite->borderLeft), r = static_cast<float>(sprite->borderRight);
        float b = static_cast<float>(sprite->borderBottom), t = static_cast<float>(sprite->borderTop);
        // A rectangle narrower than its borders shrinks them evenly.
        if (l + r > full.width && l + r > 0) {
            // Borders of 12 and 12 in a width of 18 give k = 0.75 and become 9 each, leaving the
            // middle column with no width.
            const float k = full.width / (l + r);
            l *= k;
            r *= k;
        }
        if (b + t > full.height && b + t > 0) {
            const float k = full.height / (b + t);
            b *= k;
            t *= k;
        }
        const float xs[4] = {full.x, full.x + l, full.x + full.width - r, full.x + full.width};
        const float ys[4] = {full.y, full.y + b, full.y + full.height - t, full.y + full.height};
        // The texture cuts use the unshrunk borders, so a squeezed border shows its whole artwork
        // scaled down instead of cropped.
        const float us[4] = {uv.u0, uv.u0 + sprite->borderLeft / iw, uv.u1 - sprite->borderRight / iw, uv.u1};
        // Listed from bottom to top to match ys, so the values start at v1.
        const float vs[4] = {uv.v1, uv.v1 - sprite->borderBottom / ih, uv.v0 + sprite->borderTop / ih, uv.v0};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                if (i == 1 && j == 1 && !fillCenter) continue;
                // Skips cells without area, such as those of a missing border or a middle squeezed
                // to nothing.
                if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
                sink.AddRect(picture, xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j + 1], us[i + 1], vs[j], c);
            }
        return;
    }

    const LayoutRect r = preserveAspect && type != ImageType::Sliced ? PreserveAspect(full, sprite, pivot) : full;
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;

    if (type != ImageType::Filled || fillAmount >= 1) {
        sink.AddRect(picture, x0, y0, x1, y1, uv.u0, uv.v0, uv.u1, uv.v1, c);
        return;
    }
    if (fillAmount <= 0) return;

    const float f = fillAmount;
    // Straight fills cut the quad and its texture range by the same fraction, so the picture is
    // uncovered, not squashed. A Right fill of 0.25 on a 200 wide rectangle draws its last 50
    // units with the last quarter of the texture.
    switch (fillMethod) {
    case FillMethod::Horizontal:
        if (fillOrigin == fill_origin::Right)
            sink.AddRect(picture, x1 - r.width * f, y0, x1, y1, uv.u1 - (uv.u1 - uv.u0) * f, uv.v0, uv.u1, uv.v1, c);
        else
            sink.AddRect(picture, x0, y0, x0 + r.width * f, y1, uv.u0, uv.v0, uv.u0 + (uv.u1 - uv.u0) * f, uv.v1, c);
        return;
    case FillMethod::Vertical:
        if (fillOrigin == fill_origin::Top)
            sink.AddRect(picture, x0, y1 - r.height * f, x1, y1, uv.u0, uv.v0, uv.u1, uv.v0 + (uv.v1 - uv.v0) * f, c);
        else
            sink.AddRect(picture, x0, y0, x1, y0 + r.height * f, uv.u0, uv.v1 - (uv.v1 - uv.v0) * f, uv.u1, uv.v1, c);
        return;
    case FillMethod::Radial360: {
        // Start directions for origins 0 to 3: bottom, right, top, left. Each is the middle of an
        // edge, so the square's corners lie 45 degrees into each quarter turn.
        static constexpr Vec2 starts[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
        const Vec2 start = starts[std::clamp(fillOrigin, 0, 3)];
        const float sign = fillClockwise ? -1.0f : 1.0f;
        const float sweep = f * 360.0f;
        // Square space [-1, 1]^2 to the rectangle and to texture space.
        auto toLocal = [&](Vec2 n) { return Vec2{x0 + (n.x + 1) * 0.5f * r.width, y0 + (n.y + 1) * 0.5f * r.height}; };
        auto toUv = [&](Vec2 n) {
            return Vec2{uv.u0 + (n.x + 1) * 0.5f * (uv.u1 - uv.u0), uv.v0 + (1 - (n.y + 1) * 0.5f) * (uv.v1 - uv.v0)};
        };
        // Draws up to four wedges from the centre, one per quarter turn. A fill of 0.4 sweeps 144
        // degrees: one wedge covers 0 to 90, the next 90 to 144, and the third stops the loop
        // because its start, 180, is past the sweep.
        for (int k = 0; k < 4; ++k) {
            const float a0 = k * 90.0f;
            const float a1 = std::min(sweep, a0 + 90.0f);
            if (a1 <= a0) break;
            Vec2 n[4];
            n[0] = {0, 0};
            n[1] = SquareBorder(Rotate(start, sign * a0));
            // A wedge of more than 45 degrees passes a corner of the square and needs it as a
            // vertex, or the edge would cut straight across. In the 0.4 case the second wedge
            // spans 54 degrees and takes the corner at 135.
            if (a1 - a0 > 45.0f) {
                n[2] = SquareBorder(Rotate(start, sign * (a0 + 45.0f)));
                n[3] = SquareBorder(Rotate(start, sign * a1));
            } else {
                // Before the corner a triangle is enough; repeating the last point keeps the four
                // vertices that Add is given.
                n[2] = n[3] = SquareBorder(Rotate(start, sign * a1));
            }
            Vec2 corners[4], uvs[4];
            for (int i = 0; i < 4; ++i) {
                corners[i] = toLocal(n[i]);
                uvs[i] = toUv(n[i]);
            }
            sink.Add(picture, corners, uvs, c);
        }
        return;
    }
    }
}

} // namespace engine
