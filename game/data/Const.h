#pragma once
// Game-wide constants.

#include "engine/core/Math.h"

#include <string_view>

namespace game {

struct Const {
    // Sprite atlas that holds every car icon.
    static constexpr std::string_view carImgPath = "Texture/Atlas/Car";
    // Folder of the gift-box pictures.
    static constexpr std::string_view giftImgPath = "Texture/Gift/";
    // Tint of a dimmed (dragged) car picture, and of a normal one.
    static constexpr engine::Color greyCol{1, 1, 1, 0.5f};
    static constexpr engine::Color whiteCol{1, 1, 1, 1};
    // A boost timer at zero.
    static constexpr std::string_view timeZero = "00:00";
    // Energy: the cap, what one refill period gives back, and its length in seconds.
    static constexpr int phyMax = 30;
    static constexpr int phyPerRecover = 1;
    static constexpr int phyPerTime = 300;
    // Seconds of absence that earn nothing before offline earnings start.
    static constexpr int offLineBeginSecondes = 600;
    // Highest car level: merging never goes above it.
    static constexpr int carLevelMax = 30;
};

} // namespace game
