#pragma once
// The UI atlas: the sprites packed into one picture and its JSON sheet.

#include "Art.h"

#include "engine/graphics/Image.h"

#include <string>
#include <vector>

namespace uiart {

inline constexpr int atlasPadding = 2;

struct Atlas {
    engine::Image picture;
    std::string sheet; // the JSON text
};

// `imageName` is the picture's file name as the sheet records it.
Atlas BuildAtlas(const std::vector<SpriteArt>& sprites, const std::string& imageName);

} // namespace uiart
