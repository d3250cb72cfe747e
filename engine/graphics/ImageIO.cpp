/*
 * Turns picture files into Images and back through SDL_image. ReadImage picks between a full
 * decode and a size-only read of a PNG's first and last bytes, which yields an Image with a source
 * but no pixels. EnsurePixels later decodes from that source, or fills in a checkerboard. Failed
 * loads and saves throw ImageError, which EnsurePixels catches and logs.
 */
#include "engine/graphics/ImageIO.h"

#include "engine/core/Log.h"
#include "engine/graphics/Checkerboard.h"

#include <SDL.h>
#include <SDL_image.h>

#include <array>
#include <cstring>
#include <fstream>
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
    // Files decode to various layouts, such as palette or RGB, so this brings them to the R, G, B,
    // A byte order that Image holds.
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) throw ImageError("LoadImageFile(): cannot convert " + file.string() + ": " + SDL_GetError());

    Image image;
    image.width = rgba->w;
    image.height = rgba->h;
    image.name = file.filename().string();
    image.source = file;
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    SDL_LockSurface(rgba.get());
    // Copied row by row because surface rows may be padded: pitch can exceed width * 4, while
    // Image rows are packed.
    for (int y = 0; y < image.height; ++y)
        std::memcpy(image.pixels.data() + static_cast<std::size_t>(y) * image.width * 4,
                    static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
                    static_cast<std::size_t>(image.width) * 4);
    SDL_UnlockSurface(rgba.get());
    return image;
}

Image ReadImageSize(const std::filesystem::path& file)
{
    // The signature, then the IHDR chunk: length, type, width, height (big-endian).
    std::array<unsigned char, 24> head{};
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ImageError("ReadImageSize(): cannot read picture " + file.string());
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Whatever does not start like a PNG goes to the full decoder. A 10-byte file leaves gcount at
    // 10 and goes there too, so the decoder raises the error.
    if (in.gcount() != static_cast<std::streamsize>(head.size()) || std::memcmp(head.data(), kPng, 8) != 0 ||
        std::memcmp(head.data() + 12, "IHDR", 4) != 0) {
        Image decoded = LoadImageFile(file);
        std::vector<std::uint8_t>().swap(decoded.pixels);
        return decoded;
    }
    auto word = [&](std::size_t at) {
        return static_cast<std::uint32_t>(head[at]) << 24 | static_cast<std::uint32_t>(head[at + 1]) << 16 |
               static_cast<std::uint32_t>(head[at + 2]) << 8 | static_cast<std::uint32_t>(head[at + 3]);
    };
    // The 8-byte signature, 4-byte length and 4-byte type put the width at 16 and the height at
    // 20. Bytes 0, 0, 1, 44 read as 256 + 44 = 300.
    const std::uint32_t w = word(16), h = word(20);
    constexpr std::uint32_t kLargest = 1u << 15;
    // Checked while unsigned, so the casts to int below stay in range; 32768 passes and 32769
    // throws.
    if (w == 0 || h == 0 || w > kLargest || h > kLargest)
        throw ImageError("ReadImageSize(): picture " + file.string() + " claims a size of " + std::to_string(w) + "x" + std::to_string(h));
    // A file cut short (a copy or a download that stopped) is told here, as
    // decoding it would: its last chunk must be IEND.
    std::array<unsigned char, 12> tail{};
    static constexpr unsigned char kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
    in.seekg(-static_cast<std::streamoff>(tail.size()), std::ios::end);
    in.read(reinterpret_cast<char*>(tail.data()), tail.size());
    // A failed seek or read leaves the stream false, so that counts as cut short as well.
    if (!in || std::memcmp(tail.data(), kEnd, tail.size()) != 0)
        throw ImageError("ReadImageSize(): picture " + file.string() + " is cut short (it does not end with an IEND chunk)");
    Image image;
    image.width = static_cast<int>(w);
    image.height = static_cast<int>(h);
    image.name = file.filename().string();
    image.source = file;
    return image;
}

Image ReadImage(const std::filesystem::path& file, PixelLoad when)
{
    return when == PixelLoad::Now ? LoadImageFile(file) : ReadImageSize(file);
}

void EnsurePixels(const Image& image)
{
    if (image.HasPixels() || !image.Reloadable()) return;
    try {
        Image decoded = LoadImageFile(image.source);
        // The width and height already in image stay as they are, so only pixels of that same size
        // fit them.
        if (decoded.width == image.width && decoded.height == image.height) {
            image.pixels = std::move(decoded.pixels);
            return;
        }
        log::Warn("EnsurePixels(): picture \"{}\" is now {}x{}, not {}x{}; drawn as a checkerboard", image.name, decoded.width,
                  decoded.height, image.width, image.height);
    } catch (const ImageError& e) {
        log::Warn("EnsurePixels(): picture \"{}\" cannot be decoded: {}; drawn as a checkerboard", image.name, e.what());
    }
    // With these pixels in place HasPixels holds for a picture of positive size, so the next call
    // returns early instead of decoding and logging again.
    image.pixels = Checkerboard(image.width, image.height, image.name).pixels;
}

void SavePng(const Image& image, const std::filesystem::path& file)
{
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() < static_cast<std::size_t>(image.width) * image.height * 4)
        throw ImageError("SavePng(): image '" + image.name + "' has no pixels");
    // The surface borrows the pixel memory without copying it, so image must outlive it; the cast
    // is there for SDL's non-const parameter.
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.pixels.data()), image.width, image.height, 32,
                                                          image.width * 4, SDL_PIXELFORMAT_RGBA32));
    if (!surface) throw ImageError(std::string("SavePng(): ") + SDL_GetError());
    if (IMG_SavePNG(surface.get(), file.c_str()) != 0)
        throw ImageError("SavePng(): cannot write " + file.string() + ": " + IMG_GetError());
}

// Frees SDL's thread-local data of the calling thread only, so it has to run on the worker itself.
void ReleaseDecoderThreadState() { SDL_TLSCleanup(); }

} // namespace engine
