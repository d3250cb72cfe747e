#pragma once
// A picture in memory: 8-bit RGBA, rows top to bottom. Textures, sprites,
// atlases and font glyph pages are all Images; the GL renderer uploads each
// one once and again only when its version changes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// Tells one picture apart from every other one made in the process, so a
// GPU copy keyed by it never outlives its picture unnoticed (an address can
// be reused by the next picture allocated). A copy, or a picture moved or
// assigned into, is another picture and gets an id of its own.
class ImageId {
public:
    ImageId() : value(Next()) {}
    ImageId(const ImageId&) : value(Next()) {}
    ImageId& operator=(const ImageId&)
    {
        value = Next();
        return *this;
    }
    std::uint64_t Value() const { return value; }

private:
    static std::uint64_t Next();
    std::uint64_t value;
};

struct Image {
    Image() = default;
    Image(int w, int h, std::vector<std::uint8_t> rgba, std::uint32_t v = 0, std::string n = {})
        : width(w), height(h), pixels(std::move(rgba)), version(v), name(std::move(n))
    {
    }

    int width = 0;
    int height = 0;
    // width * height * 4 bytes; or none for a picture read from a file whose
    // pixels are not needed now (see source). Mutable because they are only
    // a copy of the file's: a renderer reads them back in and lets them go.
    mutable std::vector<std::uint8_t> pixels;
    // Bumped by whoever changes the pixels, so the GPU copy is refreshed.
    std::uint32_t version = 0;
    // Where it came from, for error messages and debugging.
    std::string name;
    // The file the pixels are decoded from; empty for a picture made in code,
    // whose pixels are the only copy and always stay.
    std::filesystem::path source;
    ImageId id;

    std::uint64_t Id() const { return id.Value(); }
    bool HasPixels() const
    {
        return width > 0 && height > 0 && pixels.size() >= static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    }
    // The pixels can be read again from the file whenever they are gone.
    bool Reloadable() const { return !source.empty(); }
    // Every texel in [x0, x1) x [y0, y1) has alpha 255; also known once the
    // pixels are gone. False when it cannot be told (never decoded yet).
    bool Opaque(int x0, int y0, int x1, int y1) const;
    // Lets the pixels go, keeping what Opaque needs, when the file can give
    // them back (a GPU copy holds them meanwhile); no-op otherwise.
    void ReleasePixels() const;

private:
    // One bit a texel, set where alpha is 255; filled by ReleasePixels.
    mutable std::vector<std::uint64_t> opaqueTexels;
};

// A rectangle of an Image in pixels (origin top-left), with an optional
// nine-slice border (left, bottom, right, top) for stretchable frames.
struct Sprite {
    const Image* image = nullptr;
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;
    int borderLeft = 0, borderBottom = 0, borderRight = 0, borderTop = 0;
};

} // namespace engine
