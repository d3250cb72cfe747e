#include "engine/graphics/ImageCache.h"

#include "engine/graphics/ImageIO.h"

namespace engine {

const Image& ImageCache::Get(std::string_view path)
{
    const std::string key(path);
    if (auto it = images.find(key); it != images.end()) return *it->second;
    if (!store.Exists(path, ".png")) throw ResourceError("ImageCache: picture \"" + key + "\" not found under the resource root");
    Image image;
    try {
        image = LoadImageFile(store.Resolve(path, ".png"));
    } catch (const ImageError& e) {
        throw ResourceError("ImageCache: picture \"" + key + "\": " + e.what());
    }
    image.name = key;
    return *images.emplace(key, std::make_unique<Image>(std::move(image))).first->second;
}

bool ImageCache::Has(std::string_view path) const
{
    return images.count(std::string(path)) > 0 || store.Exists(path, ".png");
}

const Image& ImageCache::Put(std::string name, Image image)
{
    image.name = name;
    auto& slot = images[name];
    slot = std::make_unique<Image>(std::move(image));
    return *slot;
}

} // namespace engine
