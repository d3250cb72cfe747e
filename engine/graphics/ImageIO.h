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

} // namespace engine
