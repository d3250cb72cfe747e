#pragma once
// Reading and writing pictures (PNG and whatever SDL_image reads).

#include "engine/graphics/Image.h"

#include <filesystem>
#include <stdexcept>

namespace engine {

class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// When a picture read from a file gets its pixels: at once, or only when a
// renderer first draws it (a headless run only lays screens out, and needs
// nothing but sizes).
enum class PixelLoad { Now, WhenDrawn };

// Throws ImageError naming the file when it is missing or not a picture.
// The picture remembers the file as its source.
Image LoadImageFile(const std::filesystem::path& file);
// The picture's size and source without its pixels, for a run that draws
// nothing (a PNG's header is enough; other formats are decoded and dropped).
// Throws ImageError naming the file when it is missing or not a picture.
Image ReadImageSize(const std::filesystem::path& file);
// Decodes a reloadable picture's pixels again when they are gone. A file
// that went missing or broke since, or no longer has the picture's size, is
// logged and drawn as a checkerboard of that size, so a screen never loses
// its layout to it.
void EnsurePixels(const Image& image);
// LoadImageFile or ReadImageSize.
Image ReadImage(const std::filesystem::path& file, PixelLoad when);
// Throws ImageError when the file cannot be written.
void SavePng(const Image& image, const std::filesystem::path& file);
// The decoder keeps per-thread state (its last error text) that outlives a
// thread of ours; a worker that decoded pictures calls this before it ends.
void ReleaseDecoderThreadState();

} // namespace engine
