/*
 * Loads the sprite atlases into a private result list and later moves them into the World's sprite
 * store. Run() fills the list, on a worker thread or, in an Emscripten build, inside HandTo()
 * itself. Failures travel in the list as exception pointers and are logged by HandTo(), so one bad
 * atlas does not hold back the others.
 */
#include "game/app/AtlasPrefetch.h"

#include "engine/core/Log.h"
#include "engine/graphics/ImageIO.h"
#include "engine/gui/SpriteAtlas.h"
#include "engine/gui/SpriteStore.h"
#include "engine/resources/ResourceStore.h"
#include "engine/world/World.h"

namespace game {

#if defined(__EMSCRIPTEN__)
// A page has no worker to spare: the atlases are decoded where they are handed over.
AtlasPrefetch::AtlasPrefetch(std::filesystem::path resourceRoot, engine::PixelLoad when) : root(std::move(resourceRoot)), pixels(when) {}
#else
// The thread starts during member initialisation and writes to results, so results must stay
// declared before worker in the class.
AtlasPrefetch::AtlasPrefetch(std::filesystem::path resourceRoot, engine::PixelLoad pixels)
    : worker([this, root = std::move(resourceRoot), pixels] { Run(root, pixels); })
{
}
#endif

AtlasPrefetch::~AtlasPrefetch()
{
    if (worker.joinable()) worker.join();
}

void AtlasPrefetch::Run(const std::filesystem::path& root, engine::PixelLoad pixels)
{
    Result listing;
    listing.path = kAtlasFolder;
    try {
        const engine::ResourceStore store(root);
        for (std::string& path : store.List(kAtlasFolder, ".json")) {
            Result r;
            r.path = std::move(path);
            try {
                r.atlas = engine::SpriteAtlas::Load(store, r.path, pixels);
            } catch (...) {
                r.error = std::current_exception();
            }
            results.push_back(std::move(r));
        }
    } catch (...) {
        // A failure to list the folder is recorded as an entry of its own, under the folder's
        // path.
        listing.error = std::current_exception();
        results.push_back(std::move(listing));
    }
    engine::ReleaseDecoderThreadState();
}

void AtlasPrefetch::HandTo(engine::World& world)
{
#if defined(__EMSCRIPTEN__)
    Run(root, pixels);
#endif
    // The list has no lock; this join is what allows the calling thread to read it.
    if (worker.joinable()) worker.join();
    auto& sprites = engine::SpriteStore::Of(world);
    for (Result& r : results) {
        if (r.atlas) {
            sprites.Adopt(std::move(r.atlas));
            continue;
        }
        try {
            std::rethrow_exception(r.error);
        } catch (const std::exception& e) {
            engine::log::Debug("AtlasPrefetch::HandTo(): \"{}\" left to its first use: {}", r.path, e.what());
        } catch (...) {
            engine::log::Debug("AtlasPrefetch::HandTo(): \"{}\" left to its first use", r.path);
        }
    }
    results.clear();
}

} // namespace game
