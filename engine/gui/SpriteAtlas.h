#pragma once
// A picture holding many sprites, described by a JSON sheet beside it. The
// resource "Texture/Atlas/Car" is the file Texture/Atlas/Car.json:
//
//   { "image": "Car.png",
//     "sprites": {
//       "icon_taxi": { "x": 0, "y": 0, "w": 128, "h": 96 },
//       "frame":     { "x": 128, "y": 0, "w": 64, "h": 64, "border": [12, 12, 12, 12] } } }
//
// "image" is a file name in the sheet's folder. Rectangles are in pixels
// from the picture's top-left corner, whole numbers, inside the picture;
// "border" is the optional nine-slice border [left, bottom, right, top].

#include "engine/graphics/Image.h"
#include "engine/graphics/ImageIO.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ResourceStore;

class SpriteAtlas {
public:
    // Throws ResourceError naming the atlas (and the sprite entry) when the
    // sheet is missing or malformed. A picture that is missing or cannot be
    // decoded is logged and replaced by a checkerboard covering the sprites.
    static std::unique_ptr<SpriteAtlas> Load(const ResourceStore& store, std::string_view path, PixelLoad pixels = PixelLoad::Now);
    // The same from a sheet's text and a picture already in memory.
    static std::unique_ptr<SpriteAtlas> FromJson(std::string_view path, std::string_view sheet, Image picture);

    const std::string& Path() const { return path; }
    const Image& Picture() const { return picture; }
    std::size_t Count() const { return sprites.size(); }
    std::vector<std::string> Names() const;

    // Null when there is no such sprite.
    const Sprite* Find(std::string_view name) const;
    // Throws ResourceError naming the atlas and the sprite when missing.
    const Sprite& Get(std::string_view name) const;

private:
    SpriteAtlas() = default;
    std::string path;
    Image picture;
    std::map<std::string, Sprite, std::less<>> sprites;
};

} // namespace engine
