#include "engine/graphics/ImageCache.h"

#include "engine/graphics/Checkerboard.h"
#include "engine/graphics/ImageIO.h"
#include "engine/core/Log.h"

namespace engine {

const Image& ImageCache::Get(std::string_view path)
{
    const std::string key(path);
    if (auto it = images.find(key); it != images.end()) return *it->second;
    const auto file = store.Resolve(path, ".png"); // a path that leaves the root stays an error
    Image image;
    try {
        image = ReadImage(file, pixels);
    } catch (const ImageError& e) {
        // One lost picture must not cost a screen or a track: say which one,
        // once, and draw a checkerboard in its place.
        const bool missing = !store.Exists(path, ".png");
        log::Warn("ImageCache: picture \"{}\" {}; drawn as a checkerboard", key,
                  missing ? "not found under the resource root" : std::string("cannot be decoded: ") + e.what());
        image = Checkerboard(kPlaceholderSize, kPlaceholderSize, key);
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
