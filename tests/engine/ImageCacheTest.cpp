#include "engine/core/Log.h"
#include "engine/graphics/ImageCache.h"
#include "engine/graphics/ImageIO.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace engine;

namespace {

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
    EXPECT_THROW(cache.Get("../etc/passwd"), ResourceError);
    std::filesystem::remove_all(root);
}

// Square (x, y) of side 8 is magenta when x/8 + y/8 is even, black otherwise.
bool IsChecker(const Image& image)
{
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
            const std::uint8_t v = ((x / 8 + y / 8) % 2 == 0) ? 255 : 0;
            if (p[0] != v || p[1] != 0 || p[2] != v || p[3] != 255) return false;
        }
    return true;
}

TEST(ImageCache, AMissingOrBrokenPictureIsLoggedOnceAndDrawnAsACheckerboard)
{
    const auto root = std::filesystem::temp_directory_path() / ("dg-image-cache-lost-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "Texture");
    std::ofstream(root / "Texture" / "empty.png");
    std::ofstream(root / "Texture" / "text.png") << "not a picture at all";
    std::ofstream(root / "Texture" / "cut.png") << "\x89PNG\r\n\x1a\n\0\0\0\rIHDR";
    std::filesystem::create_directories(root / "Texture" / "folder.png");
    ResourceStore store(root);
    ImageCache cache(store);

    struct Case {
        const char* path;
        const char* why;
    };
    for (const Case c : {Case{"Texture/none", "not found under the resource root"}, Case{"Texture/empty", "cannot be decoded"},
                         Case{"Texture/text", "cannot be decoded"}, Case{"Texture/cut", "cannot be decoded"},
                         Case{"Texture/folder", "not found under the resource root"}}) {
        log::Capture log;
        const Image& image = cache.Get(c.path);
        EXPECT_EQ(image.width, ImageCache::kPlaceholderSize) << c.path;
        EXPECT_EQ(image.height, ImageCache::kPlaceholderSize) << c.path;
        EXPECT_EQ(image.name, c.path);
        EXPECT_TRUE(IsChecker(image)) << c.path;
        ASSERT_EQ(log.Lines().size(), 1u) << c.path;
        EXPECT_NE(log.Lines()[0].find("\"" + std::string(c.path) + "\" " + c.why), std::string::npos) << log.Lines()[0];
        EXPECT_NE(log.Lines()[0].find("drawn as a checkerboard"), std::string::npos) << log.Lines()[0];
        // Asked again (every floor of a track asks), it is the same picture
        // and the log does not fill up.
        EXPECT_EQ(&cache.Get(c.path), &image);
        EXPECT_EQ(log.Lines().size(), 1u) << c.path;
    }
    std::filesystem::remove_all(root);
}

} // namespace
