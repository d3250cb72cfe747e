/*
 * Checks how CfgMgr loads JSON tables from the "Cfg" folder under a world's resource root, keeps
 * them and reports bad ones. Each test builds an engine::World first, because its definition
 * carries the resource root, and then asks CfgMgr::Ins() for tables. Tests that change table files
 * work in a scratch root on disk; the others read the fixture folder. Several failures are
 * compared with the exact message text, so rewording a message in CfgMgr breaks tests here.
 */
#include "game/data/CfgMgr.h"

#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <unistd.h>

using game::CfgMgr;

namespace {

// A resource root of its own, for tests that change table files on disk.
class ScratchRes {
public:
    // The test's name and the process id go into the folder name, so tests running side by side do
    // not share files. current_test_info() is null outside a running test, so build this object
    // inside a test body.
    ScratchRes()
        : root(std::filesystem::temp_directory_path() /
               ("dg-cfg-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(::getpid())))
    {
        std::filesystem::create_directories(root / "Cfg");
    }
    // Tests declare the ScratchRes before the World, so the world is destroyed first and its
    // folder after it.
    ~ScratchRes() { std::filesystem::remove_all(root); }

    void Write(const std::string& table, const std::string& text) const
    {
        // The temporary stream closes at the end of the statement, so the whole text is on disk
        // before the next GetCfg(). A table that exists already is replaced.
        std::ofstream(root / "Cfg" / (table + ".json"), std::ios::binary) << text;
    }

    const std::filesystem::path root;
};

// A call that does not throw gives "no error", so a missing failure shows up as a text mismatch in
// the caller's check.
std::string MessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(CfgMgr, HandsOutTheSameNodeAndReadsTheTableOnce)
{
    ScratchRes res;
    res.Write("proceed", R"({"1":{"time":600,"rate":2}})");
    engine::World world(engine::WorldDef{res.root, 0, nullptr});

    CfgMgr& mgr = CfgMgr::Ins();
    EXPECT_EQ(&CfgMgr::Ins(), &mgr);
    EXPECT_EQ(mgr.cfgPath, "Cfg/");
    const engine::JsonNode first = mgr.GetCfg("proceed");
    // A changed file is not seen again: the table was read once.
    res.Write("proceed", R"({"1":{"time":1,"rate":3},"2":{"time":2,"rate":3}})");
    const engine::JsonNode second = mgr.GetCfg("proceed");
    EXPECT_EQ(first, second);
    // The rewritten file has two rows and the time 1, so one row and 600 can only come from the
    // first read.
    EXPECT_EQ(second.Count(), 1u);
    EXPECT_EQ(second["1"]["time"].AsInt(), 600);
    EXPECT_EQ(mgr.cfgDic.size(), 1u);
}

TEST(CfgMgr, IsClearedWithItsWorld)
{
    ScratchRes res;
    res.Write("proceed", R"({"1":{"time":600,"rate":2}})");
    {
        // Leaving this block ends the world that filled cfgDic. If the entry outlived it, the next
        // world would still see 600 instead of 900.
        engine::World world(engine::WorldDef{res.root, 0, nullptr});
        CfgMgr::Ins().GetCfg("proceed");
    }
    res.Write("proceed", R"({"1":{"time":900,"rate":2}})");
    engine::World world(engine::WorldDef{res.root, 0, nullptr});
    EXPECT_TRUE(CfgMgr::Ins().cfgDic.empty());
    EXPECT_EQ(CfgMgr::Ins().GetCfg("proceed")["1"]["time"].AsInt(), 900);
}

TEST(CfgMgr, ATableThatFailedIsTriedAgain)
{
    ScratchRes res;
    engine::World world(engine::WorldDef{res.root, 0, nullptr});
    CfgMgr& mgr = CfgMgr::Ins();

    // Missing: the message names the table and the operation stops.
    EXPECT_NE(MessageOf([&] { mgr.GetCfg("offline"); }).find(R"(CfgMgr::GetCfg(): table "offline")"), std::string::npos);
    EXPECT_THROW(mgr.GetCfg("offline"), engine::ResourceError);

    // Not JSON: the parse error names the table, line and column.
    res.Write("offline", "{\n  \"1\": {\"min_time\": 0,\n");
    EXPECT_THROW(mgr.GetCfg("offline"), engine::JsonError);
    // rfind(text, 0) == 0 means "starts with"; the column and the reason after it are left open.
    EXPECT_EQ(MessageOf([&] { mgr.GetCfg("offline"); }).rfind(R"(CfgMgr: table "offline": parse error at line 3)", 0), 0u);

    // JSON, but not an object of rows.
    res.Write("offline", "[1, 2]");
    EXPECT_EQ(MessageOf([&] { mgr.GetCfg("offline"); }),
              R"(CfgMgr::GetCfg(): table "offline": the top level is not an object of rows)");
    // None of the failed reads may leave an entry behind, or the repaired table written next would
    // not be read.
    EXPECT_TRUE(mgr.cfgDic.empty());

    res.Write("offline", R"({"1":{"min_time":0,"max_time":5,"rewardRate":0.01}})");
    EXPECT_DOUBLE_EQ(mgr.GetCfg("offline")["1"]["rewardRate"].AsDouble(), 0.01);
}

TEST(CfgMgr, FixtureTablesHaveTheShapesReadersWalk)
{
    engine::World world(engine::WorldDef{DG_TEST_DATA_DIR, 0, nullptr});
    CfgMgr& mgr = CfgMgr::Ins();

    // road_new: member count - 2 blocks; a block's value mod 100 names its group.
    const engine::JsonNode stage = mgr.GetCfg("road_new")["1"];
    ASSERT_EQ(stage.Count() - 2, 3u);
    EXPECT_EQ(stage["block2"].AsInt(), 205);
    // 205 % 100 = 5, so "block2" leads to row "5" of floor_group. Its six members less two leave
    // the four floors checked below.
    const engine::JsonNode group = mgr.GetCfg("floor_group")[std::to_string(stage["block2"].AsInt() % 100)];
    ASSERT_EQ(group.Count() - 2, 4u);
    for (int f = 1; f <= 4; ++f) EXPECT_TRUE(group.Has("floor" + std::to_string(f)));
    EXPECT_EQ(stage["reward"].AsInt(), 4);

    // garage: the stage is the highest of ids 1..8 reached; rows above 8 are
    // present but a reader never asks for them.
    const engine::JsonNode garage = mgr.GetCfg("garage");
    EXPECT_EQ(garage.Count(), 10u);
    // Keeps the last id whose need_carlv the score reaches, and starts at 1 so that a score below
    // all of them still has a stage. 500 stops at 8 although the table has ten rows.
    auto stageFor = [&](int score) {
        int s = 1;
        for (int i = 1; i <= 8; ++i)
            if (score >= garage[std::to_string(i)]["need_carlv"].AsInt()) s = i;
        return s;
    };
    EXPECT_EQ(stageFor(0), 1);
    EXPECT_EQ(stageFor(25), 3);
    EXPECT_EQ(stageFor(500), 8);

    // offline: overlapping brackets all pay.
    const engine::JsonNode offline = mgr.GetCfg("offline");
    // Adds up the rows whose bracket holds d, with min_time excluded and max_time included. That
    // is why 0.0 earns nothing, and why 20.0 misses a bracket that starts at 20 while 20.5 gets
    // it. Row ids must run from 1 to Count() without a gap.
    auto rateFor = [&](double d) {
        double rate = 0;
        for (std::size_t i = 1; i <= offline.Count(); ++i) {
            const engine::JsonNode row = offline[std::to_string(i)];
            if (d > row["min_time"].AsInt() && d <= row["max_time"].AsInt()) rate += row["rewardRate"].AsDouble();
        }
        return rate;
    };
    EXPECT_DOUBLE_EQ(rateFor(7.0), 0.35);
    EXPECT_DOUBLE_EQ(rateFor(20.0), 0.25);
    EXPECT_DOUBLE_EQ(rateFor(20.5), 0.5);
    EXPECT_DOUBLE_EQ(rateFor(0.0), 0.0);
}

TEST(CfgMgr, BrokenCellsNameTableRowAndColumn)
{
    engine::World world(engine::WorldDef{DG_TEST_DATA_DIR, 0, nullptr});
    CfgMgr& mgr = CfgMgr::Ins();
    EXPECT_DOUBLE_EQ(mgr.GetCfg("car_attr")["1"]["max_speed"].AsDouble(), 30.0);
    // Whole numbers and reals are separate kinds: AsDouble() refuses 25 and AsInt() refuses 10.0,
    // with no conversion either way.
    EXPECT_EQ(MessageOf([&] { mgr.GetCfg("car_attr")["2"]["max_speed"].AsDouble(); }),
              R"(CfgMgr: table "car_attr" row "2" column "max_speed": expected a number with a fraction or exponent, found 25)");
    EXPECT_EQ(MessageOf([&] { mgr.GetCfg("car_attr")["2"]["add_n2o"].AsInt(); }),
              R"(CfgMgr: table "car_attr" row "2" column "add_n2o": expected a whole number, found 10.0)");
    // The lookup itself throws for a missing row or column; no value has to be read first.
    EXPECT_EQ(MessageOf([&] { mgr.GetCfg("car_attr")["3"]; }), R"(CfgMgr: table "car_attr": no row "3")");
    EXPECT_EQ(MessageOf([&] { mgr.GetCfg("car_attr")["1"]["control"]; }),
              R"(CfgMgr: table "car_attr" row "1": no column "control")");
    EXPECT_THROW(mgr.GetCfg("unterminated"), engine::JsonError);
    EXPECT_THROW(mgr.GetCfg("list"), engine::JsonError);
    // The path leads back to a table that exists, so it is the form of the name that is refused.
    EXPECT_THROW(mgr.GetCfg("../Cfg/car_attr"), engine::ResourceError);
}
