#pragma once
// The UI atlas: the sprites packed into one picture and its JSON sheet.

#include "Art.h"

#include "engine/graphics/Image.h"

#include <string>
#include <vector>

namespace uiart {

// Pixels between two sprites, and how far each sprite's edge is repeated
// into them: a UI drawn at half size or less samples the second mipmap
// level, where a 2-pixel gap blended the next sprite into the edge (a
// dark line under the flying coins).
inline constexpr int atlasExtrude = 4;
inline constexpr int atlasPadding = 2 * atlasExtrude;

struct Atlas {
    engine::Image picture;
    std::string sheet; // the JSON text
};

// `imageName` is the picture's file name as the sheet records it.
Atlas BuildAtlas(const std::vector<SpriteArt>& sprites, const std::string& imageName);

} // namespace uiart
