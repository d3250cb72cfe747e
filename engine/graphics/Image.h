#pragma once
// A picture in memory: 8-bit RGBA, rows top to bottom. Textures, sprites,
// atlases and font glyph pages are all Images; the GL renderer uploads each
// one once and again only when its version changes.

#include <cstdint>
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
    std::vector<std::uint8_t> pixels; // width * height * 4 bytes
    // Bumped by whoever changes the pixels, so the GPU copy is refreshed.
    std::uint32_t version = 0;
    // Where it came from, for error messages and debugging.
    std::string name;
    ImageId id;

    std::uint64_t Id() const { return id.Value(); }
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
