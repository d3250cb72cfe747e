/*
 * Writes small pictures to a temporary folder and reads the shipped ones to check how images are
 * loaded, cached, released and replaced. ResourceStore maps a resource path to a file, ImageCache
 * hands out a lasting reference for each path, and the ImageIO functions work on files directly.
 * The layers treat failure differently: the file functions throw ImageError, while the cache logs
 * the fault and gives a checkerboard so that drawing can go on. Pixels may be absent from an image
 * whose size is known, and EnsurePixels must run before they are read.
 */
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
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto root = std::filesystem::temp_directory_path() / ("dg-image-cache-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "Texture");
    Image img;
    img.width = 2;
    img.height = 1;
    // Two RGBA pixels, opaque red and half-clear blue. The alpha of 128 shows whether saving or
    // loading drops transparency or multiplies it into the colour.
    img.pixels = {255, 0, 0, 255, 0, 0, 255, 128};
    SavePng(img, root / "Texture" / "two.png");

    ResourceStore store(root);
    ImageCache cache(store);
    const Image& loaded = cache.Get("Texture/two");
    EXPECT_EQ(loaded.width, 2);
    EXPECT_EQ(loaded.pixels, img.pixels);
    // Equal addresses prove that the second call returned the stored picture and did not decode a
    // new one. Callers may hold the reference, so a later Get must not move it.
    EXPECT_EQ(&cache.Get("Texture/two"), &loaded);
    // A path that climbs out of the root is an error for the caller and throws, unlike a missing
    // picture, which gets a placeholder.
    EXPECT_THROW(cache.Get("../etc/passwd"), ResourceError);
    std::filesystem::remove_all(root);
}

// Square (x, y) of side 8 is magenta when x/8 + y/8 is even, black otherwise.
bool IsChecker(const Image& image)
{
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Rows lie one after another with four bytes a pixel: in a picture 3 wide, pixel (1,
            // 1) starts at (1 * 3 + 1) * 4 = 16. The cast makes the product std::size_t before it
            // can overflow an int.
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
    // The stream is a temporary that closes at the end of the statement, which leaves an empty
    // file on disk. The same closing flushes the texts written below before the cache reads them.
    std::ofstream(root / "Texture" / "empty.png");
    std::ofstream(root / "Texture" / "text.png") << "not a picture at all";
    std::ofstream(root / "Texture" / "cut.png") << "\x89PNG\r\n\x1a\n\0\0\0\rIHDR";
    // A folder whose name ends in .png exists but is no file, so it must count as not found and
    // not as undecodable.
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
        // A new capture for each path starts the count at zero, so the line found below belongs to
        // this picture.
        log::Capture log;
        const Image& image = cache.Get(c.path);
        EXPECT_EQ(image.width, ImageCache::kPlaceholderSize) << c.path;
        EXPECT_EQ(image.height, ImageCache::kPlaceholderSize) << c.path;
        EXPECT_EQ(image.name, c.path);
        EXPECT_TRUE(IsChecker(image)) << c.path;
        // ASSERT and not EXPECT, because the next lines read Lines()[0], which does not exist if
        // nothing was logged.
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

// A run that draws nothing reads only sizes: for every picture the game
// ships they are the decoded picture's, and the pixels read later on demand
// are the decoded ones, byte for byte.
TEST(ImageCache, SizesReadAloneMatchTheDecodedPicturesOfEveryShippedFile)
{
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(DG_RES_DIR)) {
        if (entry.path().extension() != ".png") continue;
        ++files;
        const Image decoded = LoadImageFile(entry.path());
        const Image sized = ReadImageSize(entry.path());
        EXPECT_EQ(sized.width, decoded.width) << entry.path();
        EXPECT_EQ(sized.height, decoded.height) << entry.path();
        EXPECT_FALSE(sized.HasPixels()) << entry.path();
        EXPECT_TRUE(sized.Reloadable()) << entry.path();
        // False here means "not known to be opaque", the cautious answer: a caller that skipped
        // blending on a wrong true would draw the picture incorrectly.
        EXPECT_FALSE(sized.Opaque(0, 0, 1, 1)) << "not known before the pixels were seen";
        // Fills in the pixels although the image is const, so a picture held by const reference
        // can still be loaded late.
        EnsurePixels(sized);
        EXPECT_EQ(sized.pixels, decoded.pixels) << entry.path();
    }
    // Without this the test would pass on an empty folder, having compared nothing.
    EXPECT_GT(files, 5);

    ResourceStore store(DG_RES_DIR);
    ImageCache cache(store, PixelLoad::WhenDrawn);
    const Image& floor = cache.Get("Texture/Floor/asphalt");
    EXPECT_EQ(floor.width, 256);
    EXPECT_FALSE(floor.HasPixels());
}

// A file cut short anywhere is not a picture, though its header may be whole.
TEST(ImageCache, APictureCutShortIsAnErrorEvenWhenOnlyItsSizeIsRead)
{
    const auto root = std::filesystem::temp_directory_path() / ("dg-image-cut-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(root);
    const std::filesystem::path whole = std::string(DG_RES_DIR) + "/Texture/UI/coin.png";
    const auto size = std::filesystem::file_size(whole);
    // The lengths step through the PNG layout: nothing, one byte short of the 8-byte signature,
    // and 24 bytes, where width and height are just complete. Taking off 12 bytes removes the
    // closing IEND chunk, and taking off one damages its checksum. A size read from the header
    // alone would accept several of these.
    for (std::uintmax_t keep : {std::uintmax_t{0}, std::uintmax_t{7}, std::uintmax_t{24}, std::uintmax_t{40}, size / 2, size - 12, size - 1}) {
        const auto cut = root / ("cut-" + std::to_string(keep) + ".png");
        std::filesystem::copy_file(whole, cut, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::resize_file(cut, keep);
        EXPECT_THROW(ReadImageSize(cut), ImageError) << "kept " << keep << " of " << size << " bytes";
    }
    EXPECT_THROW(ReadImageSize(root / "none.png"), ImageError);
    std::filesystem::remove_all(root);
}

// Pixels let go come back from the file; a file gone since gives a
// checkerboard of the picture's size rather than a picture of another size.
TEST(ImageCache, ReleasedPixelsComeBackFromTheFileOrAsACheckerboard)
{
    const auto root = std::filesystem::temp_directory_path() / ("dg-image-release-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(root);
    // Column 2 alone is not opaque, with alpha 0 in row 0 and 254 in row 1. The 254 makes sure
    // that nearly opaque does not pass as opaque.
    Image made(3, 2, {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 0, 10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 254});
    SavePng(made, root / "p.png");
    const Image loaded = LoadImageFile(root / "p.png");
    ASSERT_EQ(loaded.pixels, made.pixels);
    loaded.ReleasePixels();
    EXPECT_FALSE(loaded.HasPixels());
    // Opacity, judged against the pixels as written: rows 0 and 1, columns 0..2.
    EXPECT_TRUE(loaded.Opaque(0, 0, 2, 2));
    // The last two arguments are exclusive ends, so this asks about the single pixel (2, 0). The
    // answers come after the release, which means opacity must be remembered apart from the
    // pixels.
    EXPECT_FALSE(loaded.Opaque(2, 0, 3, 1));
    EXPECT_FALSE(loaded.Opaque(0, 1, 3, 2));
    EXPECT_TRUE(loaded.Opaque(0, 1, 2, 2));
    EnsurePixels(loaded);
    EXPECT_EQ(loaded.pixels, made.pixels);

    made.ReleasePixels();
    EXPECT_TRUE(made.HasPixels()) << "a picture made in code has no other copy";

    loaded.ReleasePixels();
    // The file must go after the release and before EnsurePixels, so that the reload is what
    // fails.
    std::filesystem::remove(root / "p.png");
    EnsurePixels(loaded);
    EXPECT_EQ(loaded.pixels.size(), std::size_t{3 * 2 * 4});
    // At 3 by 2 the picture lies inside the first 8 by 8 square, so each of its pixels is magenta.
    EXPECT_TRUE(IsChecker(loaded));
    std::filesystem::remove_all(root);
}

} // namespace
