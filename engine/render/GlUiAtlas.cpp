#include "engine/render/GlUiAtlas.h"

#include "engine/graphics/ImageIO.h"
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
    for (Shelf& s : shelves)
        if (s.height >= h && s.height * 2 <= h * 3 && s.used + w <= kSize && (!best || s.height < best->height)) best = &s;
    if (!best) {
        if (nextShelfY + h > kSize) return false;
        shelves.push_back({nextShelfY, h, 0});
        nextShelfY += h;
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
        if (auto r = refused.find(image.Id()); r != refused.end() && r->second == image.version) return false;
        Entry e;
        if (!Allocate(image.width + 2 * kBorder, image.height + 2 * kBorder, e.x, e.y)) {
            refused[image.Id()] = image.version;
            if (it != entries.end()) entries.erase(it);
            return false;
        }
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
    EnsurePixels(image);
    // The picture with its edge pixels repeated kBorder times on every side.
    const int w = image.width + 2 * kBorder, h = image.height + 2 * kBorder;
    scratch.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    bool opaque = true;
    for (int y = 0; y < h; ++y) {
        const int sy = std::clamp(y - kBorder, 0, image.height - 1);
        const std::uint8_t* src = image.pixels.data() + static_cast<std::size_t>(sy) * static_cast<std::size_t>(image.width) * 4;
        std::uint8_t* dst = scratch.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4;
        for (int x = 0; x < kBorder; ++x) std::memcpy(dst + x * 4, src, 4);
        std::memcpy(dst + kBorder * 4, src, static_cast<std::size_t>(image.width) * 4);
        for (int x = 0; x < kBorder; ++x) std::memcpy(dst + (kBorder + image.width + x) * 4, src + (image.width - 1) * 4, 4);
        if (y >= kBorder && y < kBorder + image.height)
            for (int x = 0; x < image.width && opaque; ++x) opaque = src[x * 4 + 3] == 255;
    }
    e.opaque = opaque;
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, e.x - kBorder, e.y - kBorder, w, h, GL_RGBA, GL_UNSIGNED_BYTE, scratch.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (image.Reloadable()) uploaded.push_back(&image);
    ++uploads;
}

void GlUiAtlas::ReleaseUploadedPixels()
{
    for (const Image* image : uploaded) image->ReleasePixels();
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
