/*
 * Packs the sprites into one picture and describes their places in a JSON text. A sprite's index
 * ties the steps together: the pack items and the packed positions follow the order of the input,
 * while byName maps each name to that index. Each sprite is copied into place before its edge is
 * extruded, because Extrude reads the pixels back from the sheet.
 */
#include "Atlas.h"

#include "Packer.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>

namespace uiart {
namespace {

// Copies row by row, four bytes a pixel. Nothing is clipped, so the target must have room for all
// of `from` at (ox, oy).
void Copy(const engine::Image& from, engine::Image& to, int ox, int oy)
{
    for (int y = 0; y < from.height; ++y)
        std::memcpy(&to.pixels[(static_cast<std::size_t>(oy + y) * to.width + ox) * 4],
                    &from.pixels[static_cast<std::size_t>(y) * from.width * 4], static_cast<std::size_t>(from.width) * 4);
}

// Repeats the sprite's outermost pixels `atlasExtrude` pixels outwards, so
// filtering at its edge (and a stretched nine-slice middle) never picks up
// a neighbour, down to the mipmap levels a phone's UI scale draws from.
void Extrude(engine::Image& img, int x, int y, int w, int h)
{
    const auto at = [&](int px, int py) { return &img.pixels[(static_cast<std::size_t>(py) * img.width + px) * 4]; };
    for (int j = -atlasExtrude; j < h + atlasExtrude; ++j)
        for (int i = -atlasExtrude; i < w + atlasExtrude; ++i) {
            // The sprite itself stays as it is; only the ring around it is written.
            if (i >= 0 && i < w && j >= 0 && j < h) continue;
            const int px = x + i, py = y + j;
            if (px < 0 || py < 0 || px >= img.width || py >= img.height) continue;
            // Clamping finds the nearest sprite pixel: with w = 10, i = -3 reads column 0 and i =
            // 12 reads column 9. In the ring's corners both axes clamp, which repeats the corner
            // pixel.
            std::memcpy(at(px, py), at(x + std::clamp(i, 0, w - 1), y + std::clamp(j, 0, h - 1)), 4);
        }
}

} // namespace

Atlas BuildAtlas(const std::vector<SpriteArt>& sprites, const std::string& imageName)
{
    std::vector<PackItem> items;
    std::map<std::string, std::size_t> byName;
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        items.push_back({sprites[i].canvas.Width(), sprites[i].canvas.Height()});
        // The name is the key in the sheet, so a second sprite with the same name would have no
        // entry of its own.
        if (!byName.emplace(sprites[i].name, i).second)
            throw std::runtime_error("BuildAtlas(): two sprites named \"" + sprites[i].name + "\"");
    }
    const PackResult packed = Pack(items, atlasPadding);

    Atlas atlas;
    atlas.picture.width = packed.sheetWidth;
    atlas.picture.height = packed.sheetHeight;
    atlas.picture.name = imageName;
    // All zero, so what no sprite or extruded edge covers stays transparent.
    atlas.picture.pixels.assign(static_cast<std::size_t>(packed.sheetWidth) * packed.sheetHeight * 4, 0);
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        const engine::Image img = sprites[i].canvas.ToImage();
        Copy(img, atlas.picture, packed.x[i], packed.y[i]);
        Extrude(atlas.picture, packed.x[i], packed.y[i], img.width, img.height);
    }

    // One sprite per line, by name, so a change shows up as a small diff.
    std::string& s = atlas.sheet;
    s = "{\n  \"image\": \"" + imageName + "\",\n  \"sprites\": {\n";
    std::size_t n = 0;
    for (const auto& [name, i] : byName) {
        const SpriteArt& sp = sprites[i];
        s += "    \"" + name + "\": {\"x\": " + std::to_string(packed.x[i]) + ", \"y\": " + std::to_string(packed.y[i]) +
             ", \"w\": " + std::to_string(sp.canvas.Width()) + ", \"h\": " + std::to_string(sp.canvas.Height());
        const auto& b = sp.border;
        // Readers of the sheet find no "border" key on a sprite that is not sliced.
        if (b[0] || b[1] || b[2] || b[3])
            s += ", \"border\": [" + std::to_string(b[0]) + ", " + std::to_string(b[1]) + ", " + std::to_string(b[2]) +
                 ", " + std::to_string(b[3]) + "]";
        // JSON allows no comma after the last entry, hence the running count.
        s += ++n < byName.size() ? "},\n" : "}\n";
    }
    s += "  }\n}\n";
    return atlas;
}

} // namespace uiart
