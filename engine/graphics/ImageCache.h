#pragma once
// Pictures by resource path ("Texture/Floor/floor_01"), loaded from the
// resource store once and kept for the life of the World. The returned
// pointers stay valid as long as the cache lives.

#include "engine/graphics/Image.h"
#include "engine/resources/ResourceStore.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

class ImageCache {
public:
    explicit ImageCache(const ResourceStore& store) : store(store) {}

    // Throws ResourceError naming the path when there is no such picture.
    const Image& Get(std::string_view path);
    bool Has(std::string_view path) const;
    // Adds a picture made in code (font pages, generated art) under a name.
    const Image& Put(std::string name, Image image);

private:
    const ResourceStore& store;
    std::unordered_map<std::string, std::unique_ptr<Image>> images;
};

} // namespace engine
