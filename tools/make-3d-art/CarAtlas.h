#pragma once
// The car icon atlas, Texture/Atlas/Car.png and Car.json: one sprite
// "icon_car_NN" per car, in level order, six to a row.

#include "engine/graphics/Image.h"

#include <string>
#include <vector>

namespace art3d {

inline constexpr int kIconWidth = 160;
inline constexpr int kIconHeight = 120;

struct CarAtlas {
    engine::Image picture;
    std::string sheet; // the JSON text
};

// icons[i] is named "icon_" + car name and sized kIconWidth x kIconHeight.
CarAtlas BuildCarAtlas(const std::vector<engine::Image>& icons);

} // namespace art3d
