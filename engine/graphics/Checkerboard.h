#pragma once
// The picture drawn where a texture could not be loaded: a loud magenta and
// black checkerboard, so a missing file shows on screen at a glance while
// the game goes on around it.

#include "engine/graphics/Image.h"

#include <string>

namespace engine {

// Side of one square in pixels.
inline constexpr int kCheckerCell = 8;

// A width x height checkerboard (each at least 1) named after the picture it
// stands in for. Square (0, 0) at the top-left is magenta.
Image Checkerboard(int width, int height, std::string name);

} // namespace engine
