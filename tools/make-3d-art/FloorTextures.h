#pragma once
// The five road-top textures under Texture/Floor/: 256 x 256, seamless along
// the road (v) so tiles join, with the lane lines of every piece in the same
// place: edge lines inside the kerbs and a dashed centre line.

#include "engine/graphics/Image.h"

#include <string>
#include <vector>

namespace art3d {

struct TextureArt {
    std::string path; // "Texture/Floor/asphalt.png"
    engine::Image image;
};

std::vector<TextureArt> MakeFloorTextures();

} // namespace art3d
