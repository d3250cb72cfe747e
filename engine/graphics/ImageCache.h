#pragma once
// Pictures by resource path ("Texture/Floor/floor_01"), loaded from the
// resource store once and kept for the life of the World. The returned
// pointers stay valid as long as the cache lives.

#include "engine/graphics/Image.h"
#include "engine/graphics/ImageIO.h"
#include "engine/resources/ResourceStore.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

class ImageCache {
public:
    static constexpr int kPlaceholderSize = 64;

    explicit ImageCache(const ResourceStore& store, PixelLoad pixels = PixelLoad::Now) : store(store), pixels(pixels) {}

    // A picture that is missing or cannot be decoded is logged by name once
    // and comes back as a checkerboard of kPlaceholderSize pixels square;
    // only a path the store refuses (absolute, climbing out) throws.
    const Image& Get(std::string_view path);
    bool Has(std::string_view path) const;
    // Adds a picture made in code (font pages, generated art) under a name.
    const Image& Put(std::string name, Image image);
    PixelLoad Pixels() const { return pixels; }

private:
    const ResourceStore& store;
    PixelLoad pixels;
    std::unordered_map<std::string, std::unique_ptr<Image>> images;
};

} // namespace engine
