#pragma once
// The screen drawn again only where it changed (renderer-internal). On a
// software rasteriser a frame costs its pixels, and most of a garage frame is
// the picture of the frame before: the background, the header, the board.
//
// When the UI's draw list has a quad that covers the whole drawable with
// opaque pixels (a screen's background), nothing under it can show: the
// cameras that draw on the screen are skipped, and a copy of the frame is
// kept in a framebuffer of its own. Each frame the quads from that base on are compared
// with the last frame's (their picture by id and version, corners, texture
// coordinates, colour, clip). Around every quad that moved, appeared, went or
// changed, in its old place and its new one, a rectangle is drawn again: the
// base and every later quad that touches it, in list order, under a scissor.
// So each pixel comes out exactly as a whole redraw would make it: the kept
// copy is put on the screen first and the changes are drawn there, on the
// screen's own framebuffer (llvmpipe rounds a few blends differently into
// another pixel format), then copied back into the kept frame.

#include "engine/graphics/UiDrawList.h"

#include <GLES3/gl3.h>

#include <cstdint>
#include <vector>

namespace engine {

class GlTextureCache;

class GlRetainedUi {
public:
    GlRetainedUi();
    ~GlRetainedUi();
    GlRetainedUi(const GlRetainedUi&) = delete;
    GlRetainedUi& operator=(const GlRetainedUi&) = delete;

    // The last quad of the list that covers every pixel of a width x height
    // drawable with opaque colour, or -1.
    int OpaqueBase(const UiDrawList& list, int width, int height, const GlTextureCache& textures);

    // Says what to draw on the screen this frame: whole (true: the quads from
    // base on, as they are) or, over the kept frame it has put on the screen,
    // only redraw's quads, each clipped to a changed rectangle (redraw may
    // be empty).
    bool Prepare(const UiDrawList& list, int base, int width, int height, const GlTextureCache& textures, UiDrawList& redraw);
    // Once the frame is drawn: copies what was drawn into the kept frame.
    void Keep();
    // The kept frame no longer shows the last frame: the next one is drawn whole.
    void Forget() { valid = false; }
    // Pixels drawn again by the last Prepare (the whole drawable when whole).
    long long RedrawnPixels() const { return redrawnPixels; }

    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool Empty() const { return x1 <= x0 || y1 <= y0; }
        long long Area() const { return Empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
    };

private:
    // What of a quad decides its pixels.
    struct Kept {
        std::uint64_t image = 0;
        std::uint32_t version = 0;
        bool live = false; // a camera draws into its picture every frame
        Vec2 corners[4];
        Vec2 uv[4];
        Color color;
        UiRect clip;
        bool operator==(const Kept& o) const;
    };
    struct Opacity {
        std::uint64_t image = 0;
        std::uint32_t version = 0;
        Box texels;
        bool opaque = false;
    };
    bool Opaque(const Image& image, const Vec2 (&uv)[4]);
    void Resize(int width, int height);
    Kept Keep(const UiQuad& q, const GlTextureCache& textures) const;
    void MarkChanged(const Kept& q);
    void AddBox(Box b);
    void Copy(GLuint from, GLuint to, const Box& b) const;

    GLuint framebuffer = 0;
    GLuint color = 0;
    int width = 0, height = 0;
    bool valid = false;
    bool whole = true;
    long long redrawnPixels = 0;
    std::vector<Kept> last, now;
    std::vector<Box> changed;
    // Recent answers for background pictures, so none is scanned every frame.
    Opacity opacity[4];
    int nextOpacity = 0;
};

} // namespace engine
