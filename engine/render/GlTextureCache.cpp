/*
 * Turns pictures into GL textures on demand and keeps them in one map that holds both uploaded
 * copies and camera targets. Get hands out a texture and goes through Upload when the entry has
 * none or its version or size differs from the picture's; Target builds a framebuffer over an
 * empty colour texture instead. EndFrame compares each entry's last used frame with the current
 * one to decide what to drop. Upload also lists the reloadable pictures, so that
 * ReleaseUploadedPixels can let their CPU pixels go once the frame is done. The two mip scratch
 * vectors are shared by all uploads.
 */
#include "engine/render/GlTextureCache.h"

#include "engine/core/Math.h"
#include "engine/graphics/ImageIO.h"
#include "engine/render/GlObjects.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {
namespace {

// The smaller levels of the bound texture, each the average of 2x2 texels
// of the one above (a lone last row or column is averaged with itself), as
// glGenerateMipmap makes them. Built here because llvmpipe compiles a shader
// for its first glGenerateMipmap, about a tenth of a second of start-up, and
// is slower than this loop for every picture after it.
void UploadSmallerLevels(int w, int h, const std::uint8_t* pixels, std::vector<std::uint8_t>& from, std::vector<std::uint8_t>& to)
{
    const std::uint8_t* src = pixels;
    // Runs down to 1x1, since a mipmapped texture with levels missing is incomplete and samples as
    // black. A 5x3 picture gets levels of 2x1 and 1x1. Once one side is 1 the clamps below read
    // that row or column twice.
    for (int level = 1; w > 1 || h > 1; ++level) {
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        to.resize(static_cast<std::size_t>(nw) * static_cast<std::size_t>(nh) * 4);
        for (int y = 0; y < nh; ++y) {
            const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
            for (int x = 0; x < nw; ++x) {
                const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                const std::uint8_t* a = src + (static_cast<std::size_t>(y0) * w + x0) * 4;
                const std::uint8_t* b = src + (static_cast<std::size_t>(y0) * w + x1) * 4;
                const std::uint8_t* c = src + (static_cast<std::size_t>(y1) * w + x0) * 4;
                const std::uint8_t* d = src + (static_cast<std::size_t>(y1) * w + x1) * 4;
                std::uint8_t* out = &to[(static_cast<std::size_t>(y) * nw + x) * 4];
                // The sum is done in int, so four bytes cannot overflow. Adding 2 rounds to
                // nearest: a sum of 1019 gives 1021 / 4 = 255, where plain division would give
                // 254.
                for (int k = 0; k < 4; ++k) out[k] = static_cast<std::uint8_t>((a[k] + b[k] + c[k] + d[k] + 2) / 4);
            }
        }
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, to.data());
        // The level just made becomes the source of the next, and the older storage is written
        // over. Without the swap the next level would overwrite the texels it is still reading.
        from.swap(to);
        src = from.data();
        w = nw;
        h = nh;
    }
}

// Leaves the new texture bound, and the caller owns the id. Null pixels only reserve storage;
// mipmaps must then be false, because the smaller levels are computed from the pixels.
GLuint MakeTexture(int w, int h, const void* pixels, bool mipmaps, std::vector<std::uint8_t>& scratchA, std::vector<std::uint8_t>& scratchB)
{
    GLuint id = 0;
    gl::GenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (mipmaps) UploadSmallerLevels(w, h, static_cast<const std::uint8_t*>(pixels), scratchA, scratchB);
    return id;
}

// Looks at every fourth byte from index 3, the alphas, and stops at the first that is not 255.
bool AllOpaque(const Image& image)
{
    const std::size_t n = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4;
    for (std::size_t i = 3; i < n; i += 4)
        if (image.pixels[i] != 255) return false;
    return true;
}

} // namespace

GlTextureCache::GlTextureCache()
{
    entries.reserve(256);
    uploaded.reserve(64);
    const std::uint8_t whitePixel[4] = {255, 255, 255, 255};
    white = MakeTexture(1, 1, whitePixel, false, mipFrom, mipTo);
    const std::uint8_t clearPixel[4] = {0, 0, 0, 0};
    clear = MakeTexture(1, 1, clearPixel, false, mipFrom, mipTo);

    // The default particle: a white dot fading smoothly to clear at its rim.
    constexpr int n = 32;
    std::vector<std::uint8_t> dot(n * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Measured at pixel centres and scaled to -1..1, so the dot is symmetric: column 0
            // gives -0.96875 and column 31 gives 0.96875. Corners lie further than 1 from the
            // middle and clamp to alpha 0.
            const float dx = (static_cast<float>(x) + 0.5f) / n * 2 - 1, dy = (static_cast<float>(y) + 0.5f) / n * 2 - 1;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float a = Clamp01(1 - r);
            std::uint8_t* p = &dot[static_cast<std::size_t>(y * n + x) * 4];
            p[0] = p[1] = p[2] = 255;
            // Smoothstep, which is level at both ends, so neither the middle nor the rim shows an
            // edge. Halfway out, a = 0.5 gives 0.5 * 255 = 127.5, stored as 128.
            p[3] = static_cast<std::uint8_t>(std::lround(a * a * (3 - 2 * a) * 255));
        }
    softDot = MakeTexture(n, n, dot.data(), true, mipFrom, mipTo);
}

GlTextureCache::~GlTextureCache()
{
    for (auto& [id, e] : entries) Free(e);
    gl::DeleteTextures(1, &white);
    gl::DeleteTextures(1, &clear);
    gl::DeleteTextures(1, &softDot);
}

void GlTextureCache::Free(Entry& e)
{
    if (e.framebuffer) gl::DeleteFramebuffers(1, &e.framebuffer);
    if (e.depth) gl::DeleteRenderbuffers(1, &e.depth);
    if (e.texture) gl::DeleteTextures(1, &e.texture);
    // Zeroes the ids, so freeing the entry again does nothing, and also clears its flags, version
    // and last used frame.
    e = {};
}

void GlTextureCache::Upload(Entry& e, const Image& image)
{
    // Has to come before the pixels are read: an earlier frame may have released them.
    RestorePixels(image, other);
    // With the size unchanged the storage is reused and only the contents are replaced. The
    // smaller levels are rebuilt too, or a shrunken picture would still show the old version.
    if (e.texture && e.width == image.width && e.height == image.height) {
        glBindTexture(GL_TEXTURE_2D, e.texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
        UploadSmallerLevels(image.width, image.height, image.pixels.data(), mipFrom, mipTo);
    } else {
        Free(e);
        e.texture = MakeTexture(image.width, image.height, image.pixels.data(), true, mipFrom, mipTo);
    }
    e.width = image.width;
    e.height = image.height;
    e.version = image.version;
    e.opaque = AllOpaque(image);
    e.reloadable = image.Reloadable();
    if (e.reloadable) uploaded.push_back(&image);
    ++uploads;
}

GlTexture GlTextureCache::Get(const Image* image)
{
    if (!image) return {white, false, false, true, 1, 1};
    auto it = entries.find(image->Id());
    // Targets are answered before the version check, because their contents are drawn on the GPU
    // and an upload would replace them.
    if (it != entries.end() && it->second.target) {
        it->second.lastUsed = frame;
        return {it->second.texture, true, true, false, it->second.width, it->second.height};
    }
    // Tested before an entry is made, so a picture with nothing to show yet leaves nothing in the
    // map.
    if (!image->HasPixels() && !image->Reloadable()) return {clear, false, false, false, 1, 1};
    if (it == entries.end()) it = entries.emplace(image->Id(), Entry{}).first;
    Entry& e = it->second;
    // A new entry has texture 0 and is therefore uploaded whatever its version is. The frame is
    // stamped afterwards because Upload may go through Free, which resets it.
    if (!e.texture || e.version != image->version || e.width != image->width || e.height != image->height) Upload(e, *image);
    e.lastUsed = frame;
    return {e.texture, false, false, e.opaque, e.width, e.height};
}

GLuint GlTextureCache::Target(const Image& image)
{
    if (image.width <= 0 || image.height <= 0) return 0;
    auto it = entries.find(image.Id());
    if (it == entries.end()) it = entries.emplace(image.Id(), Entry{}).first;
    Entry& e = it->second;
    e.lastUsed = frame;
    // An existing framebuffer keeps its contents and is not bound here, whereas a new one is left
    // bound, so the binding after this call depends on the path taken.
    if (e.target && e.width == image.width && e.height == image.height) return e.framebuffer;

    Free(e);
    e.target = true;
    e.width = image.width;
    e.height = image.height;
    e.texture = MakeTexture(image.width, image.height, nullptr, false, mipFrom, mipTo);
    gl::GenRenderbuffers(1, &e.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, e.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, image.width, image.height);
    gl::GenFramebuffers(1, &e.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, e.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, e.texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, e.depth);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // Free works through a reference into the map, so it must run before the erase. Both come
        // before the throw, so that no half-built target is found on a later call.
        Free(e);
        entries.erase(it);
        throw RenderError("GlRenderer::Render(): cannot render into picture '" + image.name + "' (" + std::to_string(image.width) + "x" +
                          std::to_string(image.height) + "): framebuffer status " + std::to_string(status));
    }
    // A fresh target starts clear rather than with whatever the driver left there.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return e.framebuffer;
}

void GlTextureCache::Release(const Image& image)
{
    auto it = entries.find(image.Id());
    if (it == entries.end()) return;
    Free(it->second);
    entries.erase(it);
}

bool GlTextureCache::ReadBack(const Image& image, std::vector<std::uint8_t>& out) const
{
    auto it = entries.find(image.Id());
    if (it == entries.end()) return false;
    const Entry& e = it->second;
    // A target is refused because its texture holds premultiplied colour with rows bottom first,
    // not the picture's own pixels.
    if (e.target || !e.texture || e.version != image.version || e.width != image.width || e.height != image.height) return false;
    ReadTexturePixels(e.texture, 0, 0, e.width, e.height, out);
    return true;
}

void GlTextureCache::ReleaseUploadedPixels()
{
    for (const Image* image : uploaded) image->ReleasePixels();
    uploaded.clear();
    // A large picture's levels (1.3 MB for a 1024 x 1024 sheet) are not kept
    // for the rare next one; a glyph page's are.
    constexpr std::size_t kKeptScratch = 256 * 1024;
    // Swapping with an empty vector gives the memory back, which clear() would not. A 512 x 512
    // picture's first level needs 256 * 256 * 4 = 262144 bytes, exactly the limit, while a 1024 x
    // 1024 one needs four times that.
    if (mipFrom.capacity() > kKeptScratch) std::vector<std::uint8_t>().swap(mipFrom);
    if (mipTo.capacity() > kKeptScratch) std::vector<std::uint8_t>().swap(mipTo);
}

void GlTextureCache::EndFrame(std::int64_t maxIdleFrames)
{
    const std::int64_t now = frame;
    for (auto it = entries.begin(); it != entries.end();) {
        // With maxIdleFrames 10, an entry last used in frame 7 survives frame 17 and goes in frame
        // 18.
        if (now - it->second.lastUsed > maxIdleFrames && !it->second.reloadable) {
            Free(it->second);
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace engine
