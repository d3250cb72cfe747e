#pragma once
// Pixels read back from a GPU copy (renderer-internal). A picture from a
// file lets its CPU pixels go once uploaded; when a second GPU copy of it is
// wanted later (the UI atlas's and a shrunk quad's own texture with mip
// levels), its pixels come back from the first copy, not from the disk.

#include "engine/graphics/Image.h"

#include <GLES3/gl3.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

// The w x h texels at (x, y) of level 0 of a GL_RGBA8 texture, rows top
// first as pictures store them (texture rows are uploaded top first too).
// Leaves the framebuffer bindings as they were.
void ReadTexturePixels(GLuint texture, int x, int y, int w, int h, std::vector<std::uint8_t>& out);

// Fills out from another GPU copy of the picture, current with its version;
// false when there is none.
using OtherGpuCopy = std::function<bool(const Image& image, std::vector<std::uint8_t>& out)>;

// Gives a picture its pixels back before an upload: from another GPU copy
// when there is one, else from its file (EnsurePixels).
void RestorePixels(const Image& image, const OtherGpuCopy& other);

} // namespace engine
