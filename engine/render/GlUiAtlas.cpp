/*
 * Packs pictures into one large texture, in rows called shelves, and tells the caller which part
 * of it to sample. Find is the way in: it gets a place from Allocate when the picture has none of
 * its present size, and calls Upload when the stored version differs. Space is handed out but not
 * taken back, so the atlas can fill up, and refusals are remembered per version. Upload also lists
 * reloadable pictures, whose CPU pixels ReleaseUploadedPixels lets go later.
 */
#include "engine/render/GlUiAtlas.h"

#include "engine/render/GlObjects.h"

#include <algorithm>
#include <cstring>

namespace engine {

GlUiAtlas::GlUiAtlas()
{
    gl::GenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    entries.reserve(128);
    refused.reserve(16);
    shelves.reserve(64);
    uploaded.reserve(16);
}

GlUiAtlas::~GlUiAtlas() { gl::DeleteTextures(1, &texture); }

bool GlUiAtlas::Allocate(int w, int h, int& x, int& y)
{
    // The lowest shelf that is tall enough without wasting more than a third.
    Shelf* best = nullptr;
    // A picture 20 high asks for 24 with its borders and accepts shelves from 24 to 36 high. Among
    // those with room left, the lowest wins.
    for (Shelf& s : shelves)
        if (s.height >= h && s.height * 2 <= h * 3 && s.used + w <= kSize && (!best || s.height < best->height)) best = &s;
    // A new shelf is exactly as high as the request. Its width needs no check: the widest picture
    // asks for 1024 + 2 * 2 = 1028 of 2048.
    if (!best) {
        if (nextShelfY + h > kSize) return false;
        shelves.push_back({nextShelfY, h, 0});
        nextShelfY += h;
        // Taken after push_back, which may move the shelves in memory.
        best = &shelves.back();
    }
    x = best->used;
    y = best->y;
    best->used += w;
    return true;
}

bool GlUiAtlas::Find(const Image& image, Place& out)
{
    if (image.width <= 0 || image.height <= 0 || image.width > kMaxSide || image.height > kMaxSide ||
        !(image.HasPixels() || image.Reloadable()))
        return false;
    auto it = entries.find(image.Id());
    if (it == entries.end() || it->second.width != image.width || it->second.height != image.height) {
        // The refusal holds only for the version that was refused, so a changed picture is tried
        // again.
        if (auto r = refused.find(image.Id()); r != refused.end() && r->second == image.version) return false;
        Entry e;
        if (!Allocate(image.width + 2 * kBorder, image.height + 2 * kBorder, e.x, e.y)) {
            refused[image.Id()] = image.version;
            // The old place has the wrong size for the picture, so it must not be found again.
            if (it != entries.end()) entries.erase(it);
            return false;
        }
        // Allocate returned the corner of the bordered rectangle; from here on the entry means the
        // picture alone, so the uv and ReadBack leave the border out.
        e.x += kBorder;
        e.y += kBorder;
        e.width = image.width;
        e.height = image.height;
        e.version = image.version + 1; // forces the upload below
        it = entries.insert_or_assign(image.Id(), e).first;
    }
    Entry& e = it->second;
    if (e.version != image.version) {
        e.version = image.version;
        Upload(e, image);
    }
    const float size = static_cast<float>(kSize);
    out.u0 = static_cast<float>(e.x) / size;
    out.v0 = static_cast<float>(e.y) / size;
    out.su = static_cast<float>(e.width) / size;
    out.sv = static_cast<float>(e.height) / size;
    out.opaque = e.opaque;
    return true;
}

void GlUiAtlas::Upload(Entry& e, const Image& image)
{
    RestorePixels(image, other);
    const int w = image.width, h = image.height;
    const std::uint8_t* pixels = image.pixels.data();
    bool opaque = true;
    for (std::size_t i = 3, n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4; i < n && opaque; i += 4) opaque = pixels[i] == 255;
    e.opaque = opaque;
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The picture itself straight from its pixels, then its edge pixels
    // repeated kBorder times on every side in four strips (no copy of the
    // whole picture, which for the UI sheet held 4 MB).
    glTexSubImage2D(GL_TEXTURE_2D, 0, e.x, e.y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // Coordinates outside the picture are clamped to its nearest edge pixel: (-2, -2) reads pixel
    // (0, 0), which fills the corner of the border.
    auto texel = [&](int x, int y) { return pixels + (static_cast<std::size_t>(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)) * 4; };
    // Positions are relative to the picture's corner and may be negative, which stays inside the
    // place because Allocate was asked for the border too. For a 30x20 picture the upper and lower
    // strips are 34x2 and the side strips 2x20.
    auto strip = [&](int x0, int y0, int sw, int sh) {
        scratch.resize(static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh) * 4);
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x) std::memcpy(&scratch[(static_cast<std::size_t>(y) * sw + x) * 4], texel(x0 + x, y0 + y), 4);
        glTexSubImage2D(GL_TEXTURE_2D, 0, e.x + x0, e.y + y0, sw, sh, GL_RGBA, GL_UNSIGNED_BYTE, scratch.data());
    };
    strip(-kBorder, -kBorder, w + 2 * kBorder, kBorder); // above, with the corners
    strip(-kBorder, h, w + 2 * kBorder, kBorder);        // below, with the corners
    strip(-kBorder, 0, kBorder, h);                      // left
    strip(w, 0, kBorder, h);                             // right
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (image.Reloadable()) uploaded.push_back(&image);
    ++uploads;
}

bool GlUiAtlas::ReadBack(const Image& image, std::vector<std::uint8_t>& out) const
{
    auto it = entries.find(image.Id());
    if (it == entries.end()) return false;
    const Entry& e = it->second;
    // A place still holding an earlier version or size does not count as a copy of the picture.
    if (e.version != image.version || e.width != image.width || e.height != image.height) return false;
    ReadTexturePixels(texture, e.x, e.y, e.width, e.height, out);
    return true;
}

void GlUiAtlas::ReleaseUploadedPixels()
{
    for (const Image* image : uploaded) image->ReleasePixels();
    // The list holds plain pointers, so it is emptied at once and does not outlast the pictures.
    uploaded.clear();
}

void GlUiAtlas::Release(const Image& image)
{
    // Its place is not reused: a picture going away is rare, and the atlas
    // is large for what the screens show.
    entries.erase(image.Id());
    refused.erase(image.Id());
}

} // namespace engine
