#pragma once
// The sprite atlases decoded ahead of the first frame. Every screen draws
// from them, and turning their PNGs into pixels is the longest step of the
// first garage frame; on a worker thread it runs while the window, the GL
// context and the renderer are being made, so the first frame finds them
// ready. The worker touches nothing but the files and its own results.

#include "engine/graphics/ImageIO.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace engine {
class SpriteAtlas;
class World;
} // namespace engine

namespace game {

class AtlasPrefetch {
public:
    // Where the atlases are: every sheet directly under it.
    static inline constexpr const char* kAtlasFolder = "Texture/Atlas";

    // Starts reading every atlas of the resource root at once: their pixels
    // too, unless a run that draws nothing asks for sizes only.
    explicit AtlasPrefetch(std::filesystem::path resourceRoot, engine::PixelLoad pixels = engine::PixelLoad::Now);
    // Waits for the worker when HandTo never ran.
    ~AtlasPrefetch();
    AtlasPrefetch(const AtlasPrefetch&) = delete;
    AtlasPrefetch& operator=(const AtlasPrefetch&) = delete;

    // Waits for the worker and gives the World's sprite store every atlas
    // it decoded. One that could not be decoded is left out: its first use
    // loads it again and reports the error there, where it is needed.
    void HandTo(engine::World& world);

private:
    struct Result {
        std::string path;
        std::unique_ptr<engine::SpriteAtlas> atlas;
        std::exception_ptr error;
    };
    void Run(const std::filesystem::path& root, engine::PixelLoad pixels);

    std::vector<Result> results;
    std::thread worker;
#if defined(__EMSCRIPTEN__)
    std::filesystem::path root;
    engine::PixelLoad pixels;
#endif
};

} // namespace game
