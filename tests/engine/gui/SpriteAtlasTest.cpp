/*
 * Tests sprite sheets by two routes: files read through a resource store, and JSON text handed
 * straight to the parser with a picture made in memory. The file route writes a PNG and its sheets
 * under a temporary root, then checks lookup, reuse of a loaded atlas and the picture drawn in
 * place of a lost one. The text route runs a table of broken sheets and matches parts of the error
 * message.
 */
#include "engine/core/Log.h"
#include "engine/graphics/Checkerboard.h"
#include "engine/graphics/ImageIO.h"
#include "engine/gui/SpriteAtlas.h"
#include "engine/gui/SpriteStore.h"
#include "engine/resources/ResourceStore.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using engine::Image;
using engine::ResourceError;
using engine::SpriteAtlas;

// Four bytes a pixel, each 200. The cast comes first so that the whole product is worked out as
// size_t: 64 x 32 gives 8192 bytes.
Image Picture(int w, int h) { return Image{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4, 200), 0, ""}; }

// Catches ResourceError alone, so an exception of another type still fails the test. When nothing
// is thrown, the text returned makes the failed comparison readable.
std::string Message(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ResourceError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(SpriteAtlasTest, LoadsSpritesFromASheetBesideItsPicture)
{
    const auto root = std::filesystem::temp_directory_path() / ("dg-gui-atlas-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "Texture/Atlas");
    engine::SavePng(Picture(256, 128), root / "Texture/Atlas/Car.png");
    // The unnamed stream is destroyed at the end of the statement, which closes the file before
    // the store reads it.
    std::ofstream(root / "Texture/Atlas/Car.json") << R"({"image": "Car.png", "sprites": {
        "icon_taxi": {"x": 0, "y": 0, "w": 128, "h": 96},
        "frame": {"x": 128, "y": 0, "w": 64, "h": 64, "border": [12, 8, 12, 8]}}})";
    engine::ResourceStore store(root);

    engine::SpriteStore sprites(store);
    const SpriteAtlas& atlas = sprites.Atlas("Texture/Atlas/Car");
    // Equal addresses show that a second request returns the same atlas object.
    EXPECT_EQ(&atlas, &sprites.Atlas("Texture/Atlas/Car"));
    EXPECT_EQ(atlas.Count(), 2u);
    const engine::Sprite& taxi = atlas.Get("icon_taxi");
    EXPECT_EQ(taxi.image, &atlas.Picture());
    EXPECT_EQ(taxi.w, 128);
    EXPECT_EQ(taxi.h, 96);
    const engine::Sprite* frame = atlas.Find("frame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->x, 128);
    EXPECT_EQ(frame->borderLeft, 12);
    EXPECT_EQ(frame->borderBottom, 8);
    EXPECT_EQ(atlas.Find("icon_none"), nullptr);
    EXPECT_EQ(Message([&] { atlas.Get("icon_none"); }),
              "SpriteAtlas::Get(): atlas \"Texture/Atlas/Car\" has no sprite \"icon_none\"");
    // A whole picture serves as a sprite too.
    EXPECT_EQ(sprites.Picture("Texture/Atlas/Car").w, 256);

    // A lost picture is drawn as a checkerboard big enough for every sprite
    // of the sheet, and named in the log; a lost sheet stays an error.
    std::ofstream(root / "Texture/Atlas/Lost.json") << R"({"image": "Lost.png", "sprites": {
        "a": {"x": 8, "y": 0, "w": 24, "h": 16}, "b": {"x": 0, "y": 4, "w": 4, "h": 36}}})";
    // Must exist before the load below, or the message would be logged with nothing capturing it.
    engine::log::Capture log;
    const auto lost = SpriteAtlas::Load(store, "Texture/Atlas/Lost");
    EXPECT_TRUE(log.Contains("atlas \"Texture/Atlas/Lost\": picture \"Lost.png\" not found; drawn as a checkerboard"));
    // The size comes from the furthest edges: width is max(8 + 24, 0 + 4) = 32, set by "a", and
    // height is max(0 + 16, 4 + 36) = 40, set by "b".
    EXPECT_EQ(lost->Picture().width, 32);
    EXPECT_EQ(lost->Picture().height, 40);
    EXPECT_EQ(lost->Picture().pixels, engine::Checkerboard(32, 40, "").pixels);
    EXPECT_EQ(lost->Get("b").image, &lost->Picture());
    EXPECT_THROW(SpriteAtlas::Load(store, "Texture/Atlas/Nothing"), ResourceError);
}

TEST(SpriteAtlasTest, BrokenSheetsNameTheAtlasAndTheEntry)
{
    // Each sheet breaks one rule, some only just: 65 is one more than the picture's 64, and
    // borders of 5 + 5 = 10 exceed a sprite 8 wide.
    struct Case {
        const char* sheet;
        const char* problem;
    } cases[] = {
        {R"({"sprites": {}})", "missing \"image\""},
        {R"({"image": "a.png"})", "missing \"sprites\""},
        {R"({"image": "a.png", "sprites": {"s": {"x": 0, "y": 0, "w": 65, "h": 10}}})",
         "sprite \"s\": rectangle 0,0 65x10 does not lie inside the 64x32 picture \"a.png\""},
        {R"({"image": "a.png", "sprites": {"s": {"x": 0.5, "y": 0, "w": 5, "h": 10}}})", "sprite \"s\": \"x\" must be a whole number"},
        {R"({"image": "a.png", "sprites": {"s": {"x": 0, "y": 0, "w": 5}}})", "sprite \"s\": missing \"h\""},
        {R"({"image": "a.png", "sprites": {"s": {"x": 0, "y": 0, "w": 8, "h": 8, "border": [5, 0, 5, 0]}}})",
         "sprite \"s\": \"border\" is wider than the sprite"},
        {R"({"image": "a.png", "sprites": {"s": {"x": 0, "y": 0, "w": 8, "h": 8, "pivot": 1}}})", "sprite \"s\": unknown key \"pivot\""},
        {R"({"image": "a.png", )", "the sheet is not valid JSON"},
    };
    for (const auto& c : cases) {
        const std::string m = Message([&] { SpriteAtlas::FromJson("Texture/Atlas/Car", c.sheet, Picture(64, 32)); });
        EXPECT_NE(m.find("SpriteAtlas::Load(): atlas \"Texture/Atlas/Car\": "), std::string::npos) << m;
        EXPECT_NE(m.find(c.problem), std::string::npos) << m;
    }
}

} // namespace
