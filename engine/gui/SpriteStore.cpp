/*
 * Caches atlases and whole-picture sprites by path: a lookup that misses loads the item, files it
 * under its path and returns a reference. Entries sit behind pointers and are not erased here, so
 * references survive later insertions. Pixels come through one image cache, borrowed or owned.
 */
#include "engine/gui/SpriteStore.h"

#include "engine/graphics/ImageCache.h"
#include "engine/world/World.h"

namespace engine {

SpriteStore::SpriteStore(const ResourceStore& s, ImageCache* cache) : store(s), pictures(cache)
{
    if (!pictures) {
        ownCache = std::make_unique<ImageCache>(store);
        pictures = ownCache.get();
    }
}

// Defined here because the header only forward-declares ImageCache, and destroying ownCache needs
// the complete type.
SpriteStore::~SpriteStore() = default;

SpriteStore& SpriteStore::Of(World& world)
{
    if (auto* s = world.FindService<SpriteStore>()) return *s;
    return world.SetService(std::make_unique<SpriteStore>(world.Resources(), world.FindService<ImageCache>()));
}

const SpriteAtlas& SpriteStore::Atlas(std::string_view path)
{
    if (auto it = atlases.find(path); it != atlases.end()) return *it->second;
    // A Load that throws leaves no entry, so the next request tries again.
    auto atlas = SpriteAtlas::Load(store, path, pictures->Pixels());
    const SpriteAtlas& ref = *atlas;
    atlases.emplace(std::string(path), std::move(atlas));
    return ref;
}

const SpriteAtlas& SpriteStore::Adopt(std::unique_ptr<SpriteAtlas> atlas)
{
    std::string path = atlas->Path();
    // try_emplace leaves its argument unmoved when the path is taken, so the newcomer dies with
    // the parameter.
    return *atlases.try_emplace(std::move(path), std::move(atlas)).first->second;
}

const Sprite& SpriteStore::Get(std::string_view atlasPath, std::string_view spriteName)
{
    return Atlas(atlasPath).Get(spriteName);
}

const Sprite& SpriteStore::Picture(std::string_view path)
{
    if (auto it = wholePictures.find(path); it != wholePictures.end()) return *it->second;
    const Image& image = pictures->Get(path);
    auto sprite = std::make_unique<Sprite>();
    sprite->image = &image;
    sprite->name = std::string(path);
    sprite->w = image.width;
    sprite->h = image.height;
    const Sprite& ref = *sprite;
    wholePictures.emplace(std::string(path), std::move(sprite));
    return ref;
}

} // namespace engine
