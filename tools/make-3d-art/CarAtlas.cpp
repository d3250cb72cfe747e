/*
 * Packs the car icons into one square picture and writes the JSON sheet that tells where each one
 * lies. Icons fill the grid row by row in input order. Each is checked for size and room before
 * its pixels are copied and its rectangle is recorded under its name.
 */
#include "CarAtlas.h"

#include "JsonText.h"

#include <stdexcept>

namespace art3d {
namespace {

constexpr int kColumns = 6;
constexpr int kGap = 8; // clear pixels between icons, so filtering never mixes two
constexpr int kSide = 1024;

} // namespace

CarAtlas BuildCarAtlas(const std::vector<engine::Image>& icons)
{
    CarAtlas atlas;
    atlas.picture.width = atlas.picture.height = kSide;
    atlas.picture.name = "Car";
    atlas.picture.pixels.assign(static_cast<std::size_t>(kSide * kSide * 4), 0);
    Json sprites = Json::object();
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const engine::Image& icon = icons[i];
        if (icon.width != kIconWidth || icon.height != kIconHeight) throw std::runtime_error("BuildCarAtlas(): icon " + icon.name + " has the wrong size");
        // Half a gap leads each axis, so the border is 4 pixels wide: icon 7 sits in column 1, row
        // 1, at (172, 132).
        const int x = kGap / 2 + static_cast<int>(i % kColumns) * (kIconWidth + kGap);
        const int y = kGap / 2 + static_cast<int>(i / kColumns) * (kIconHeight + kGap);
        // Eight rows end at 900 + 120 = 1020, so 48 icons fit.
        if (x + kIconWidth > kSide || y + kIconHeight > kSide) throw std::runtime_error("BuildCarAtlas(): too many icons");
        for (int row = 0; row < kIconHeight; ++row)
            for (int col = 0; col < kIconWidth * 4; ++col)
                atlas.picture.pixels[static_cast<std::size_t>(((y + row) * kSide + x) * 4 + col)] =
                    icon.pixels[static_cast<std::size_t>(row * kIconWidth * 4 + col)];
        sprites[icon.name] = {{"x", x}, {"y", y}, {"w", kIconWidth}, {"h", kIconHeight}};
    }
    atlas.sheet = ToText({{"image", "Car.png"}, {"sprites", sprites}}, 80);
    return atlas;
}

} // namespace art3d
