/*
 * Checks a keyed pool of scene nodes and a cache of car icon sprites, both reached through
 * PoolMgr::Ins(). Each test builds its own World before fetching the pool. The node tests push
 * nodes in, where they turn inactive, and take them out again active in the order they went in.
 * The icon test deletes the atlas files midway, so later lookups can only be answered from memory.
 */
#include "game/track/PoolMgr.h"

#include "engine/core/Log.h"
#include "engine/graphics/Image.h"
#include "engine/resources/ResourceStore.h"
#include "engine/scene/Node.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

using game::PoolMgr;

namespace {

const std::filesystem::path kFixtures = DG_TEST_DATA_DIR "/TrackFixtures";

} // namespace

TEST(PoolMgr, HandsOutTheLongestWaitingObjectActive)
{
    engine::World world(engine::WorldDef{kFixtures, 0, nullptr});
    engine::Node& a = world.GetScene().CreateNode("a");
    engine::Node& b = world.GetScene().CreateNode("b");
    PoolMgr& pool = PoolMgr::Ins();
    // Capturing starts after the world is built, so the final check on an empty log covers the
    // pool calls alone.
    engine::log::Capture log;

    EXPECT_FALSE(pool.HasKey("road_1_R"));
    EXPECT_EQ(pool.GetObj("road_1_R"), nullptr);

    pool.PushObj("road_1_R", a);
    pool.PushObj("road_1_R", b);
    EXPECT_FALSE(a.ActiveSelf());
    EXPECT_FALSE(b.ActiveSelf());
    EXPECT_TRUE(pool.HasKey("road_1_R"));
    EXPECT_FALSE(pool.HasKey("road_1_L"));

    EXPECT_EQ(pool.GetObj("road_1_R"), &a);
    EXPECT_TRUE(a.ActiveSelf());
    EXPECT_FALSE(b.ActiveSelf());
    EXPECT_EQ(pool.GetObj("road_1_R"), &b);
    EXPECT_TRUE(b.ActiveSelf());
    EXPECT_EQ(pool.GetObj("road_1_R"), nullptr);
    // A key whose queue has run dry counts as absent again, just like one never pushed.
    EXPECT_FALSE(pool.HasKey("road_1_R"));

    // Returned again, a comes out after b: the queue is by return order.
    pool.PushObj("road_1_R", b);
    pool.PushObj("road_1_R", a);
    EXPECT_EQ(pool.GetObj("road_1_R"), &b);
    EXPECT_EQ(pool.GetObj("road_1_R"), &a);
    // Keys the pool has no objects for are not an error.
    EXPECT_TRUE(log.Lines().empty());
}

TEST(PoolMgr, AnObjectPushedTwiceIsLoggedAndHandedOutOnce)
{
    engine::World world(engine::WorldDef{kFixtures, 0, nullptr});
    engine::Node& a = world.GetScene().CreateNode("a");
    PoolMgr& pool = PoolMgr::Ins();

    engine::log::Capture log;
    pool.PushObj("k", a);
    EXPECT_TRUE(log.Lines().empty());
    // Activated by hand rather than through GetObj, so the pool still holds it and the next push
    // is a duplicate. It also lets the later ActiveSelf check show that a rejected push still
    // deactivates the node.
    a.SetActive(true);
    pool.PushObj("k", a);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], "重复对象进入对象池");
    EXPECT_FALSE(a.ActiveSelf());

    EXPECT_EQ(pool.GetObj("k"), &a);
    EXPECT_EQ(pool.GetObj("k"), nullptr);
}

TEST(PoolMgr, CarIconsComeFromOneAtlasLoadedOnce)
{
    // A copy of the atlas that can be taken away after the first request.
    const auto root = std::filesystem::temp_directory_path() / ("dg-pool-icons-" + std::to_string(::getpid()));
    // The process id in the path keeps parallel test runs from sharing, and deleting, each other's
    // copy.
    std::filesystem::create_directories(root / "Texture/Atlas");
    for (const char* file : {"Car.json", "Car.png"})
        std::filesystem::copy_file(kFixtures / "Texture/Atlas" / file, root / "Texture/Atlas" / file,
                                   std::filesystem::copy_options::overwrite_existing);
    {
        engine::World world(engine::WorldDef{root, 0, nullptr});
        PoolMgr& pool = PoolMgr::Ins();
        const engine::Sprite* taxi = pool.GetCarImgSprite("icon_taxi");
        ASSERT_NE(taxi, nullptr);
        EXPECT_EQ(taxi->name, "icon_taxi");
        EXPECT_EQ(taxi->x, 0);
        EXPECT_EQ(taxi->w, 4);
        ASSERT_EQ(pool.atlas.size(), 1u);
        EXPECT_EQ(pool.atlas.begin()->first, "Car");

        std::filesystem::remove_all(root / "Texture");
        EXPECT_EQ(pool.GetCarImgSprite("icon_taxi"), taxi);
        // This icon was not requested before the files went, so finding it shows the first request
        // loaded the whole atlas. Its x of 4 is where the taxi ends: 0 plus a width of 4.
        const engine::Sprite* bus = pool.GetCarImgSprite("icon_bus");
        ASSERT_NE(bus, nullptr);
        EXPECT_EQ(bus->x, 4);
        EXPECT_EQ(pool.GetCarImgSprite("icon_Taxi"), nullptr); // names are matched exactly
        EXPECT_EQ(pool.GetCarImgSprite("icon_none"), nullptr);
        EXPECT_EQ(pool.atlas.size(), 1u);
    }
    {
        // Without the atlas the request fails naming it, and nothing is cached.
        engine::World world(engine::WorldDef{root, 0, nullptr});
        try {
            PoolMgr::Ins().GetCarImgSprite("icon_taxi");
            ADD_FAILURE() << "an icon without its atlas";
        } catch (const engine::ResourceError& e) {
            const std::string message = e.what();
            // With a start position of 0, rfind can match only at the very beginning, which makes
            // this a prefix test.
            EXPECT_EQ(message.rfind("PoolMgr::GetCarImgSprite(): ", 0), 0u) << message;
            EXPECT_NE(message.find("Texture/Atlas/Car"), std::string::npos) << message;
        }
        EXPECT_TRUE(PoolMgr::Ins().atlas.empty());
    }
    std::filesystem::remove_all(root);
}
