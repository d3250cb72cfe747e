#pragma once
// A picture in memory: 8-bit RGBA, rows top to bottom. Textures, sprites,
// atlases and font glyph pages are all Images; the GL renderer uploads each
// one once and again only when its version changes.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width * height * 4 bytes
    // Bumped by whoever changes the pixels, so the GPU copy is refreshed.
    std::uint32_t version = 0;
    // Where it came from, for error messages and debugging.
    std::string name;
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
