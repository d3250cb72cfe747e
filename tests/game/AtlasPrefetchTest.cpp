/*
 * Atlases decoded ahead from a resource root are handed to a World, and its sprite store must then
 * serve them. The tests differ in the order of events: the store is asked after the hand-over, was
 * already in use before it, or sits over a root with no atlases. Prefetch and World are always
 * given the same root, so the paths of both agree.
 */
#include "support/TestFiles.h"

#include "game/app/AtlasPrefetch.h"

#include "engine/graphics/ImageIO.h"
#include "engine/gui/SpriteAtlas.h"
#include "engine/gui/SpriteStore.h"
#include "engine/resources/ResourceStore.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// A resource root with a usable atlas ("Good", one 2x2 sprite) and one whose picture is missing.
class AtlasRoot {
public:
    AtlasRoot()
    {
        const auto atlases = folder.path / "Texture" / "Atlas";
        std::filesystem::create_directories(atlases);
        engine::Image picture;
        picture.width = 4;
        picture.height = 4;
        // Four bytes for each of the 4 x 4 pixels, 64 in all.
        picture.pixels.assign(4 * 4 * 4, 200);
        engine::SavePng(picture, atlases / "Good.png");
        test_files::WriteBytes(atlases / "Good.json", R"({"image": "Good.png", "sprites": {"dot": {"x": 0, "y": 0, "w": 2, "h": 2}}})");
        // A sheet whose sprite lacks its place: a broken table, not just a lost picture.
        test_files::WriteBytes(atlases / "Broken.json", R"({"image": "Good.png", "sprites": {"dot": {"x": 0, "w": 2, "h": 2}}})");
    }
    const std::filesystem::path& Path() const { return folder.path; }

private:
    test_files::TempFolder folder{"dg-atlas-prefetch"};
};

engine::WorldDef On(const std::filesystem::path& root)
{
    engine::WorldDef def;
    def.resourceRoot = root;
    return def;
}

} // namespace

TEST(AtlasPrefetch, TheSpriteStoreGetsEveryAtlasDecodedAheadAndABrokenOneFailsAtItsFirstUse)
{
    // Declared first and so destroyed last, after the World and the prefetch that were given its
    // path.
    const AtlasRoot root;
    game::AtlasPrefetch prefetch(root.Path());
    engine::World world(On(root.Path()));
    // Must come before the picture is deleted below, or the store would have nothing to serve.
    prefetch.HandTo(world);

    // With its picture gone, the atlas can only have come from the prefetch.
    std::filesystem::remove(root.Path() / "Texture" / "Atlas" / "Good.png");
    auto& sprites = engine::SpriteStore::Of(world);
    const engine::SpriteAtlas& good = sprites.Atlas("Texture/Atlas/Good");
    EXPECT_EQ(good.Picture().width, 4);
    EXPECT_EQ(sprites.Get("Texture/Atlas/Good", "dot").w, 2);

    try {
        // Neither building the prefetch nor HandTo may throw for this atlas. The error has to wait
        // for this call and name the atlas path.
        sprites.Atlas("Texture/Atlas/Broken");
        FAIL() << "a broken atlas must fail where it is used";
    } catch (const engine::ResourceError& e) {
        EXPECT_NE(std::string(e.what()).find("Texture/Atlas/Broken"), std::string::npos) << e.what();
    }
}

TEST(AtlasPrefetch, AnAtlasAlreadyInUseIsKeptOverALateCopy)
{
    const AtlasRoot root;
    engine::World world(On(root.Path()));
    auto& sprites = engine::SpriteStore::Of(world);
    const engine::Sprite& inUse = sprites.Get("Texture/Atlas/Good", "dot");

    game::AtlasPrefetch prefetch(root.Path());
    prefetch.HandTo(world);
    // Compares addresses, because a sprite from a second decode would have equal values and hide a
    // replaced atlas.
    EXPECT_EQ(&sprites.Get("Texture/Atlas/Good", "dot"), &inUse) << "sprites handed out stay valid";
}

TEST(AtlasPrefetch, ARootWithoutAtlasesHandsOverNothing)
{
    const test_files::TempFolder empty{"dg-atlas-prefetch-empty"};
    // A root without the atlas folder is no error here; only asking for an atlas is.
    game::AtlasPrefetch prefetch(empty.path);
    engine::World world(On(empty.path));
    prefetch.HandTo(world);
    EXPECT_THROW(engine::SpriteStore::Of(world).Atlas("Texture/Atlas/Good"), engine::ResourceError);
}
