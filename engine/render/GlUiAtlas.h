#pragma once
// One GPU picture that holds many of the UI's pictures side by side
// (renderer-internal). llvmpipe ends its batch of work, and waits for it to
// be drawn, whenever a frame's draws reach a picture that batch has not used
// yet once the frame's buffers are large; a screen of text in a few font
// sizes over an icon sheet paid that wait for every picture. Drawn from
// here, the whole UI samples one picture.
//
// Pictures are placed on shelves as they are first drawn, with their edge
// pixels repeated into a border so filtering at the edges matches a picture
// of their own. There are no mip levels: quads that shrink their picture
// much are drawn from its own texture. A picture that does not fit (too
// large, or the atlas is full) is drawn from its own texture too.

#include "engine/graphics/Image.h"
#include "engine/render/GlReadBack.h"

#include <GLES3/gl3.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine {

class GlUiAtlas {
public:
    static constexpr int kSize = 2048;
    // Largest picture side taken in.
    static constexpr int kMaxSide = 1024;

    struct Place {
        // Picture uv (0..1) maps to u0 + u * su, v0 + v * sv.
        float u0 = 0, v0 = 0, su = 1, sv = 1;
        // Every pixel of the picture has alpha 255.
        bool opaque = false;
    };

    GlUiAtlas();
    ~GlUiAtlas();
    GlUiAtlas(const GlUiAtlas&) = delete;
    GlUiAtlas& operator=(const GlUiAtlas&) = delete;

    // Where the picture sits, uploading it when it is new or has changed;
    // false when it is not taken in (then draw it from its own texture).
    bool Find(const Image& image, Place& out);
    void Release(const Image& image);
    GLuint Texture() const { return texture; }
    // Lets the CPU pixels of the pictures uploaded this frame go where the
    // file can give them back; called at the end of the frame that drew them.
    void ReleaseUploadedPixels();
    // Where a picture's pixels come from when they are gone and another GPU
    // copy of it holds them (its own texture).
    void SetOtherCopy(OtherGpuCopy copy) { other = std::move(copy); }
    // Reads a picture's pixels back from its place; false when it has none
    // current with its version.
    bool ReadBack(const Image& image, std::vector<std::uint8_t>& out) const;
    void BeginFrame() { uploads = 0; }
    int UploadsThisFrame() const { return uploads; }
    std::size_t Size() const { return entries.size(); }

private:
    static constexpr int kBorder = 2;
    struct Entry {
        int x = 0, y = 0, width = 0, height = 0;
        std::uint32_t version = 0;
        bool opaque = false;
    };
    struct Shelf {
        int y = 0, height = 0, used = 0;
    };
    bool Allocate(int w, int h, int& x, int& y);
    void Upload(Entry& e, const Image& image);

    GLuint texture = 0;
    // Keyed by Image::Id(), as the texture cache is.
    std::unordered_map<std::uint64_t, Entry> entries;
    // Pictures that did not fit, so they are not tried every frame.
    std::unordered_map<std::uint64_t, std::uint32_t> refused;
    std::vector<Shelf> shelves;
    int nextShelfY = 0;
    std::vector<std::uint8_t> scratch;
    std::vector<const Image*> uploaded;
    OtherGpuCopy other;
    int uploads = 0;
};

} // namespace engine
