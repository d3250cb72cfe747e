#include "engine/graphics/ImageIO.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <memory>

namespace engine {
namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

} // namespace

Image LoadImageFile(const std::filesystem::path& file)
{
    SurfacePtr loaded(IMG_Load(file.c_str()));
    if (!loaded) throw ImageError("LoadImageFile(): cannot read picture " + file.string() + ": " + IMG_GetError());
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) throw ImageError("LoadImageFile(): cannot convert " + file.string() + ": " + SDL_GetError());

    Image image;
    image.width = rgba->w;
    image.height = rgba->h;
    image.name = file.filename().string();
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    SDL_LockSurface(rgba.get());
    for (int y = 0; y < image.height; ++y)
        std::memcpy(image.pixels.data() + static_cast<std::size_t>(y) * image.width * 4,
                    static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
                    static_cast<std::size_t>(image.width) * 4);
    SDL_UnlockSurface(rgba.get());
    return image;
}

void SavePng(const Image& image, const std::filesystem::path& file)
{
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() < static_cast<std::size_t>(image.width) * image.height * 4)
        throw ImageError("SavePng(): image '" + image.name + "' has no pixels");
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.pixels.data()), image.width, image.height, 32,
                                                          image.width * 4, SDL_PIXELFORMAT_RGBA32));
    if (!surface) throw ImageError(std::string("SavePng(): ") + SDL_GetError());
    if (IMG_SavePNG(surface.get(), file.c_str()) != 0)
        throw ImageError("SavePng(): cannot write " + file.string() + ": " + IMG_GetError());
}

void ReleaseDecoderThreadState() { SDL_TLSCleanup(); }

} // namespace engine
