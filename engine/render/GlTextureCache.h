#pragma once
// GPU copies of Images (renderer-internal): each picture is uploaded once
// and again when its version or size changes; a camera's target picture is
// a framebuffer whose colour texture stands in for the picture when drawn.
// Entries unused for a while are dropped, so pictures that went away do not
// hold GPU memory forever.

#include "engine/graphics/Image.h"
#include "engine/render/GlReadBack.h"

#include <GLES3/gl3.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine {

struct GlTexture {
    GLuint id = 0;
    // Render targets hold premultiplied colour, rows bottom first.
    bool premultiplied = false;
    bool flipV = false;
    // Every pixel has alpha 255 (so drawing it needs no blending).
    bool opaque = false;
    // Size in pixels, for telling how much a quad shrinks it.
    int width = 0;
    int height = 0;
};

class GlTextureCache {
public:
    GlTextureCache();
    ~GlTextureCache();
    GlTextureCache(const GlTextureCache&) = delete;
    GlTextureCache& operator=(const GlTextureCache&) = delete;

    // Null: plain white (a quad or surface of just its colour). A picture with
    // no pixels yet (a camera target not drawn so far): clear.
    GlTexture Get(const Image* image);
    // The framebuffer for a camera drawing into image (sized from it); 0 for
    // a picture without a size.
    GLuint Target(const Image& image);
    // A camera draws into this picture.
    bool IsTarget(const Image* image) const
    {
        if (!image) return false;
        auto it = entries.find(image->Id());
        return it != entries.end() && it->second.target;
    }
    GLuint White() const { return white; }
    GLuint SoftDot() const { return softDot; }

    void Release(const Image& image);
    void BeginFrame(std::int64_t frameNumber)
    {
        frame = frameNumber;
        uploads = 0;
    }
    // Lets the CPU pixels of the pictures uploaded this frame go where the
    // file can give them back: the GPU copy is then the only one in memory.
    // Called at the end of the frame that drew them, while they still live.
    void ReleaseUploadedPixels();
    // Where a picture's pixels come from when they are gone and another GPU
    // copy of it holds them (the UI atlas).
    void SetOtherCopy(OtherGpuCopy copy) { other = std::move(copy); }
    // Reads a picture's pixels back from its texture; false when it has no
    // texture current with its version.
    bool ReadBack(const Image& image, std::vector<std::uint8_t>& out) const;
    // Drops entries not used in the last maxIdleFrames frames, but for
    // pictures from files: those live as long as the World's caches, and
    // getting one back would mean reading its file again mid-game.
    void EndFrame(std::int64_t maxIdleFrames);
    int UploadsThisFrame() const { return uploads; }
    std::size_t Size() const { return entries.size(); }

private:
    struct Entry {
        GLuint texture = 0;
        GLuint framebuffer = 0;
        GLuint depth = 0;
        std::uint32_t version = 0;
        int width = 0;
        int height = 0;
        bool target = false;
        bool opaque = false;
        bool reloadable = false;
        std::int64_t lastUsed = 0;
    };
    static void Free(Entry& e);
    void Upload(Entry& e, const Image& image);

    // Keyed by Image::Id(), not by address: a picture freed and another made
    // at the same address must not inherit the first one's texture.
    std::unordered_map<std::uint64_t, Entry> entries;
    // Reused while building mip levels.
    std::vector<std::uint8_t> mipFrom, mipTo;
    std::vector<const Image*> uploaded;
    OtherGpuCopy other;
    GLuint white = 0;
    GLuint clear = 0;
    GLuint softDot = 0;
    std::int64_t frame = 0;
    int uploads = 0;
};

} // namespace engine
