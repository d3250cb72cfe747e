#pragma once
// Sprites by resource path for the World: atlases ("Texture/Atlas/Car"), and
// whole pictures as sprites ("Texture/Gift/icon_gift_01", a PNG). Loaded once
// and kept for the World's life, so the pointers it hands out stay valid.
// Templates name sprites through it.

#include "engine/gui/SpriteAtlas.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class ImageCache;
class ResourceStore;
class World;

class SpriteStore {
public:
    // Pictures come from `pictures` when given (the World's image cache),
    // else from a cache of its own.
    explicit SpriteStore(const ResourceStore& store, ImageCache* pictures = nullptr);
    ~SpriteStore();

    // The World's store; installs it as a service on first use, sharing the
    // World's ImageCache service when there is one.
    static SpriteStore& Of(World& world);

    // Throws ResourceError naming the path when it cannot be loaded.
    const SpriteAtlas& Atlas(std::string_view path);
    // An atlas loaded elsewhere (ahead of time, off the main thread) joins
    // the store under its path. One already there stays, since sprites of it
    // may be in use; the newcomer is dropped.
    const SpriteAtlas& Adopt(std::unique_ptr<SpriteAtlas> atlas);
    // Throws ResourceError naming atlas and sprite when missing.
    const Sprite& Get(std::string_view atlasPath, std::string_view spriteName);
    // A whole picture as a sprite; throws ResourceError naming the path.
    const Sprite& Picture(std::string_view path);

private:
    const ResourceStore& store;
    std::unique_ptr<ImageCache> ownCache;
    ImageCache* pictures;
    std::map<std::string, std::unique_ptr<SpriteAtlas>, std::less<>> atlases;
    std::map<std::string, std::unique_ptr<Sprite>, std::less<>> wholePictures;
};

} // namespace engine
