/*
 * Builds an opaque two-colour RGBA picture in memory, working out each pixel from its coordinates.
 */
#include "engine/graphics/Checkerboard.h"

#include <algorithm>

namespace engine {

Image Checkerboard(int width, int height, std::string name)
{
    Image image;
    image.width = std::max(width, 1);
    image.height = std::max(height, 1);
    image.name = std::move(name);
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // With cells of 8, pixel (8, 0) sums to 1 and is black, while (8, 8) sums to 2 and is
            // magenta.
            const bool magenta = ((x / kCheckerCell) + (y / kCheckerCell)) % 2 == 0;
            std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
            p[0] = magenta ? 255 : 0;
            p[1] = 0;
            p[2] = magenta ? 255 : 0;
            p[3] = 255;
        }
    return image;
}

} // namespace engine
