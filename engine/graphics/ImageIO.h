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

// Throws ImageError naming the file when it is missing or not a picture.
Image LoadImageFile(const std::filesystem::path& file);
// Throws ImageError when the file cannot be written.
void SavePng(const Image& image, const std::filesystem::path& file);
// The decoder keeps per-thread state (its last error text) that outlives a
// thread of ours; a worker that decoded pictures calls this before it ends.
void ReleaseDecoderThreadState();

} // namespace engine
