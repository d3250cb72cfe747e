#include "engine/render/GlRetainedUi.h"

#include "engine/render/GlObjects.h"
#include "engine/render/GlTextureCache.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Rectangles closer than this are drawn as one: fewer passes over the list
// for a few more pixels.
constexpr int kJoinGap = 16;
// More changed rectangles than this are joined into fewer.
constexpr std::size_t kMaxBoxes = 12;
// Past this share of the drawable a whole redraw costs about the same and
// goes through the list once.
constexpr double kWholeShare = 0.5;
// How far apart in the two lists one quad may be found again.
constexpr std::size_t kLookAhead = 48;

using Box = GlRetainedUi::Box;

// The pixels a quad can touch: those whose centres its corners enclose,
// inside the scissor its clip becomes (as GlUiPass rounds it).
Box PixelBox(const Vec2 (&corners)[4], const UiRect& clip, float alpha, int width, int height)
{
    if (alpha <= 0) return {};
    // A corner that is not a number could be anywhere: the whole drawable.
    for (const Vec2& c : corners)
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) return {0, 0, width, height};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Vec2& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    // Clamped as floats first: a corner far off screen does not fit an int.
    auto clampX = [width](float v) { return std::clamp(v, 0.0f, static_cast<float>(width)); };
    auto clampY = [height](float v) { return std::clamp(v, 0.0f, static_cast<float>(height)); };
    Box b{static_cast<int>(std::floor(clampX(x0))), static_cast<int>(std::floor(clampY(y0))), static_cast<int>(std::ceil(clampX(x1))),
          static_cast<int>(std::ceil(clampY(y1)))};
    if (clip.w > 0 && std::isfinite(clip.x) && std::isfinite(clip.y) && std::isfinite(clip.w) && std::isfinite(clip.h)) {
        b.x0 = std::max(b.x0, static_cast<int>(std::floor(clampX(clip.x))));
        b.y0 = std::max(b.y0, static_cast<int>(std::floor(clampY(clip.y))));
        b.x1 = std::min(b.x1, static_cast<int>(std::ceil(clampX(clip.x + clip.w))));
        b.y1 = std::min(b.y1, static_cast<int>(std::ceil(clampY(clip.y + clip.h))));
    }
    return b;
}

bool Overlap(const Box& a, const Box& b, int gap)
{
    return a.x0 <= b.x1 + gap && b.x0 <= a.x1 + gap && a.y0 <= b.y1 + gap && b.y0 <= a.y1 + gap;
}

Box Union(const Box& a, const Box& b) { return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)}; }

bool SameClip(const UiRect& a, const UiRect& b)
{
    if (a.w <= 0 && b.w <= 0) return true;
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

bool SameColor(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

} // namespace

bool GlRetainedUi::Kept::operator==(const Kept& o) const
{
    if (live || o.live || image != o.image || version != o.version || !SameColor(color, o.color) || !SameClip(clip, o.clip)) return false;
    for (int k = 0; k < 4; ++k)
        if (!(corners[k] == o.corners[k]) || !(uv[k] == o.uv[k])) return false;
    return true;
}

GlRetainedUi::GlRetainedUi()
{
    gl::GenFramebuffers(1, &framebuffer);
    gl::GenRenderbuffers(1, &color);
    last.reserve(1024);
    now.reserve(1024);
    changed.reserve(2 * kMaxBoxes + 2);
}

GlRetainedUi::~GlRetainedUi()
{
    gl::DeleteFramebuffers(1, &framebuffer);
    gl::DeleteRenderbuffers(1, &color);
}

bool GlRetainedUi::Opaque(const Image& image, const Vec2 (&uv)[4])
{
    if (image.width <= 0 || image.height <= 0) return false;
    // The texels the quad samples: its part of the picture (a sprite's part
    // of a sheet) and the neighbours that bilinear filtering reaches at its edges.
    float u0 = uv[0].x, u1 = u0, v0 = uv[0].y, v1 = v0;
    for (const Vec2& t : uv) {
        u0 = std::min(u0, t.x);
        u1 = std::max(u1, t.x);
        v0 = std::min(v0, t.y);
        v1 = std::max(v1, t.y);
    }
    const float w = static_cast<float>(image.width), h = static_cast<float>(image.height);
    const Box texels{std::max(0, static_cast<int>(std::floor(u0 * w - 1))), std::max(0, static_cast<int>(std::floor(v0 * h - 1))),
                     std::min(image.width, static_cast<int>(std::ceil(u1 * w + 1))), std::min(image.height, static_cast<int>(std::ceil(v1 * h + 1)))};
    for (const Opacity& o : opacity)
        if (o.image == image.Id() && o.version == image.version && o.texels.x0 == texels.x0 && o.texels.y0 == texels.y0 &&
            o.texels.x1 == texels.x1 && o.texels.y1 == texels.y1)
            return o.opaque;
    const bool opaque = image.Opaque(texels.x0, texels.y0, texels.x1, texels.y1);
    opacity[nextOpacity] = {image.Id(), image.version, texels, opaque};
    nextOpacity = (nextOpacity + 1) % static_cast<int>(std::size(opacity));
    return opaque;
}

int GlRetainedUi::OpaqueBase(const UiDrawList& list, int w, int h, const GlTextureCache& textures)
{
    for (std::size_t i = list.quads.size(); i-- > 0;) {
        const UiQuad& q = list.quads[i];
        if (q.color.a < 1 || q.clip.w > 0) continue;
        // Upright and over every pixel centre of the drawable.
        const Vec2* c = q.corners;
        const bool upright = c[0].y == c[1].y && c[2].y == c[3].y && c[0].x == c[3].x && c[1].x == c[2].x;
        if (!upright) continue;
        const float x0 = std::min(c[0].x, c[1].x), x1 = std::max(c[0].x, c[1].x);
        const float y0 = std::min(c[0].y, c[3].y), y1 = std::max(c[0].y, c[3].y);
        if (x0 >= 0.5f || y0 >= 0.5f || x1 <= static_cast<float>(w) - 0.5f || y1 <= static_cast<float>(h) - 0.5f) continue;
        if (!q.image) return static_cast<int>(i);
        // Sampled inside the picture only, so no neighbour in the UI atlas bleeds in.
        bool inside = true;
        for (const Vec2& uv : q.uv) inside = inside && uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1;
        if (inside && !textures.IsTarget(q.image) && Opaque(*q.image, q.uv)) return static_cast<int>(i);
    }
    return -1;
}

void GlRetainedUi::Resize(int w, int h)
{
    if (w == width && h == height) return;
    width = w;
    height = h;
    valid = false;
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
}

GlRetainedUi::Kept GlRetainedUi::Keep(const UiQuad& q, const GlTextureCache& textures) const
{
    Kept k;
    if (q.image) {
        k.image = q.image->Id();
        k.version = q.image->version;
        k.live = textures.IsTarget(q.image);
    }
    std::copy(std::begin(q.corners), std::end(q.corners), k.corners);
    std::copy(std::begin(q.uv), std::end(q.uv), k.uv);
    k.color = q.color;
    k.clip = q.clip;
    return k;
}

void GlRetainedUi::AddBox(Box b)
{
    if (b.Empty()) return;
    // Joined with every rectangle it meets, and again while the union meets more.
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t i = 0; i < changed.size(); ++i)
            if (Overlap(changed[i], b, kJoinGap)) {
                b = Union(b, changed[i]);
                changed[i] = changed.back();
                changed.pop_back();
                joined = true;
                break;
            }
    }
    if (changed.size() < kMaxBoxes) {
        changed.push_back(b);
        return;
    }
    // Too many apart: into the one that grows least by it.
    std::size_t best = 0;
    long long growth = -1;
    for (std::size_t i = 0; i < changed.size(); ++i) {
        const long long g = Union(changed[i], b).Area() - changed[i].Area();
        if (growth < 0 || g < growth) {
            growth = g;
            best = i;
        }
    }
    const Box grown = Union(changed[best], b);
    changed[best] = changed.back();
    changed.pop_back();
    AddBox(grown);
}

void GlRetainedUi::MarkChanged(const Kept& q) { AddBox(PixelBox(q.corners, q.clip, q.color.a, width, height)); }

bool GlRetainedUi::Prepare(const UiDrawList& list, int base, int w, int h, const GlTextureCache& textures, UiDrawList& redraw)
{
    Resize(w, h);
    redraw.Clear();
    now.clear();
    for (std::size_t i = static_cast<std::size_t>(base); i < list.quads.size(); ++i) now.push_back(Keep(list.quads[i], textures));
    const bool wasValid = valid;
    valid = true;
    // From here on `last` is this frame's, `now` the one before.
    last.swap(now);
    const std::vector<Kept>& before = now;
    const std::vector<Kept>& after = last;
    whole = true;
    redrawnPixels = static_cast<long long>(w) * h;
    if (!wasValid) return true;

    // The two lists side by side: equal quads are passed in step; where they
    // differ, a short look ahead tells quads that came or went from a quad
    // that changed in place. Whatever is not matched is marked, in its old
    // place and its new one. Matched quads keep their order, so outside the
    // marked rectangles every pixel is covered by the same quads as before.
    changed.clear();
    std::size_t i = 0, j = 0;
    while (i < before.size() && j < after.size()) {
        if (before[i] == after[j]) {
            ++i;
            ++j;
            continue;
        }
        std::size_t gone = 0, came = 0;
        for (std::size_t k = 1; k <= kLookAhead && i + k < before.size() && !gone; ++k)
            if (before[i + k] == after[j]) gone = k;
        for (std::size_t k = 1; k <= kLookAhead && j + k < after.size() && !came; ++k)
            if (before[i] == after[j + k]) came = k;
        if (gone && (!came || gone <= came)) {
            for (; gone > 0; --gone) MarkChanged(before[i++]);
        } else if (came) {
            for (; came > 0; --came) MarkChanged(after[j++]);
        } else {
            MarkChanged(before[i++]);
            MarkChanged(after[j++]);
        }
    }
    for (; i < before.size(); ++i) MarkChanged(before[i]);
    for (; j < after.size(); ++j) MarkChanged(after[j]);

    long long area = 0;
    for (const Box& b : changed) area += b.Area();
    if (static_cast<double>(area) > kWholeShare * static_cast<double>(w) * h) return true;
    whole = false;
    redrawnPixels = area;
    Copy(framebuffer, 0, {0, 0, w, h});
    // Each rectangle from the base up: every quad that touches it, clipped to
    // it (whole pixels, so the scissor is exactly the rectangle's part).
    for (const Box& r : changed)
        for (std::size_t i = static_cast<std::size_t>(base); i < list.quads.size(); ++i) {
            const UiQuad& q = list.quads[i];
            const Box touched = PixelBox(q.corners, q.clip, q.color.a, w, h);
            if (!Overlap(touched, r, -1) || touched.Empty()) continue;
            // The quad's own scissor cut to the rectangle: quads without a clip
            // of their own share it, so they still go out in few draw calls.
            Box s = PixelBox({{0, 0}, {static_cast<float>(w), 0}, {static_cast<float>(w), static_cast<float>(h)}, {0, static_cast<float>(h)}},
                             q.clip, 1, w, h);
            s = {std::max(s.x0, r.x0), std::max(s.y0, r.y0), std::min(s.x1, r.x1), std::min(s.y1, r.y1)};
            UiQuad& out = redraw.quads.emplace_back(q);
            out.clip = {static_cast<float>(s.x0), static_cast<float>(s.y0), static_cast<float>(s.x1 - s.x0), static_cast<float>(s.y1 - s.y0)};
        }
    return false;
}

void GlRetainedUi::Copy(GLuint from, GLuint to, const Box& b) const
{
    // Rows count from the bottom in GL.
    const int y0 = height - b.y1, y1 = height - b.y0;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBlitFramebuffer(b.x0, y0, b.x1, y1, b.x0, y0, b.x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRetainedUi::Keep()
{
    glDisable(GL_SCISSOR_TEST);
    if (whole) {
        Copy(0, framebuffer, {0, 0, width, height});
        return;
    }
    for (const Box& b : changed) Copy(0, framebuffer, b);
}

} // namespace engine
