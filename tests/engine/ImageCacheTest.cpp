#include "engine/graphics/ImageCache.h"
#include "engine/graphics/ImageIO.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

using namespace engine;

TEST(ImageCache, RoundTripsPngAndCachesByPath)
{
    const auto root = std::filesystem::temp_directory_path() / ("dg-image-cache-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "Texture");
    Image img;
    img.width = 2;
    img.height = 1;
    img.pixels = {255, 0, 0, 255, 0, 0, 255, 128};
    SavePng(img, root / "Texture" / "two.png");

    ResourceStore store(root);
    ImageCache cache(store);
    const Image& loaded = cache.Get("Texture/two");
    EXPECT_EQ(loaded.width, 2);
    EXPECT_EQ(loaded.pixels, img.pixels);
    EXPECT_EQ(&cache.Get("Texture/two"), &loaded);
    EXPECT_THROW(cache.Get("Texture/none"), ResourceError);
    EXPECT_THROW(cache.Get("../etc/passwd"), ResourceError);
    std::filesystem::remove_all(root);
}
