// The nine tables under res/Cfg: every cell has the type its reader
// converts with, every id a table names exists, and the stages lay out as
// tracks the car can drive.

#include "game/data/CfgMgr.h"

#include "engine/world/World.h"
#include "game/data/Const.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <utility>

using engine::JsonNode;
using game::CfgMgr;

namespace {

class ShippedTables : public ::testing::Test {
protected:
    engine::World world{engine::WorldDef{DG_RES_DIR, 0, nullptr}};
    JsonNode Table(std::string_view name) { return CfgMgr::Ins().GetCfg(name); }
};

std::string Id(std::size_t i) { return std::to_string(i); }

// Rows are keyed "1".."N" in order, as the readers that walk them expect.
void ExpectRowsOneToN(JsonNode table, std::string_view name)
{
    std::size_t i = 0;
    for (const auto& row : table.Members()) EXPECT_EQ(row.key, Id(++i)) << name;
}

bool Contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

} // namespace

TEST_F(ShippedTables, CarsHaveThirtyLevelsWithTypedColumns)
{
    const JsonNode attr = Table("car_attr");
    const JsonNode level = Table("car_level");
    ASSERT_EQ(attr.Count(), std::size_t(game::Const::carLevelMax));
    ASSERT_EQ(level.Count(), attr.Count());
    ExpectRowsOneToN(attr, "car_attr");
    ExpectRowsOneToN(level, "car_level");

    std::set<std::string> names;
    double lastCost = 0, lastCoins = 0, lastTop = 0, lastAcceleration = 0;
    int lastCollect = 0;
    for (std::size_t lv = 1; lv <= attr.Count(); ++lv) {
        SCOPED_TRACE("level " + Id(lv));
        const JsonNode car = attr[Id(lv)];
        EXPECT_EQ(car.Count(), 10u);
        const std::string& name = car["name"].AsString();
        ASSERT_FALSE(name.empty());
        for (char c : name) EXPECT_TRUE(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_') << name;
        names.insert(name);

        // One cruise speed for all, the corner speed: a faster cruise would
        // leave a better car less time to press at a corner. Better cars
        // get more out of everything else.
        const double speed = car["speed_normal"].AsDouble();
        EXPECT_DOUBLE_EQ(speed, 14.0);
        EXPECT_GT(car["max_speed"].AsDouble(), lv == 1 ? speed : lastTop);
        EXPECT_GT(car["add_speed"].AsDouble(), lv == 1 ? 0.0 : lastAcceleration);
        EXPECT_GE(car["add_n2o"].AsInt(), lastCollect);
        lastTop = car["max_speed"].AsDouble();
        lastAcceleration = car["add_speed"].AsDouble();
        lastCollect = car["add_n2o"].AsInt();
        EXPECT_GT(car["add_speed_n2o"].AsDouble(), 0.0);
        EXPECT_GT(car["minus_speed_n2o"].AsDouble(), 0.0);
        EXPECT_GE(car["control"].AsDouble(), 0.0);
        car["turn_add_speed"].AsDouble();
        car["turn_add_speed_n2o"].AsDouble();

        const JsonNode price = level[Id(lv)];
        EXPECT_EQ(price.Count(), 2u);
        const double cost = price["costs"].AsDouble();
        const double coins = price["coins"].AsDouble();
        // A car never costs less than the two cars it could be merged from,
        // and from level 3 on a merge never lowers the income of the pair.
        EXPECT_GT(cost, 2 * lastCost);
        if (lv >= 3) EXPECT_GE(coins, 2 * lastCoins) << "level " << lv;
        else EXPECT_GT(coins, 1.8 * lastCoins);
        lastCost = cost;
        lastCoins = coins;
    }
    EXPECT_EQ(names.size(), attr.Count());
}

TEST_F(ShippedTables, GarageOpensEverySlotStageByStage)
{
    const JsonNode garage = Table("garage");
    ASSERT_EQ(garage.Count(), 8u);
    ExpectRowsOneToN(garage, "garage");
    int lastNeed = -1, lastNums = 0;
    for (int i = 1; i <= 8; ++i) {
        const JsonNode stage = garage[Id(i)];
        EXPECT_GT(stage["need_carlv"].AsInt(), lastNeed);
        EXPECT_GT(stage["nums"].AsInt(), lastNums);
        lastNeed = stage["need_carlv"].AsInt();
        lastNums = stage["nums"].AsInt();
    }
    // A new player's score of 1 reaches stage 1.
    EXPECT_LE(garage["1"]["need_carlv"].AsInt(), 1);
    EXPECT_GE(garage["1"]["nums"].AsInt(), 4);
    EXPECT_LE(garage["1"]["nums"].AsInt(), 6);
    EXPECT_EQ(garage["8"]["nums"].AsInt(), 12);
    // The last stage is within reach: twelve level-30 cars score 12 * 59.
    EXPECT_LE(lastNeed, 12 * 59);
}

TEST_F(ShippedTables, OfflineBracketsCoverADayWithoutOverlap)
{
    const JsonNode offline = Table("offline");
    ASSERT_GE(offline.Count(), 3u);
    ExpectRowsOneToN(offline, "offline");
    int lastMax = 0;
    double lastRate = 0;
    for (std::size_t i = 1; i <= offline.Count(); ++i) {
        const JsonNode row = offline[Id(i)];
        EXPECT_EQ(row["min_time"].AsInt(), lastMax) << "row " << i;
        EXPECT_GT(row["max_time"].AsInt(), row["min_time"].AsInt());
        EXPECT_GT(row["rewardRate"].AsDouble(), lastRate);
        EXPECT_LT(row["rewardRate"].AsDouble(), 1.0);
        lastMax = row["max_time"].AsInt();
        lastRate = row["rewardRate"].AsDouble();
    }
    const double dayUnits = (86400.0 - game::Const::offLineBeginSecondes) / 360.0;
    EXPECT_GT(lastMax, dayUnits);
}

TEST_F(ShippedTables, BoostLadderAndTextures)
{
    const JsonNode proceed = Table("proceed");
    ASSERT_GE(proceed.Count(), 3u);
    ExpectRowsOneToN(proceed, "proceed");
    for (std::size_t i = 1; i <= proceed.Count(); ++i) {
        EXPECT_GT(proceed[Id(i)]["time"].AsInt(), 0);
        const int rate = proceed[Id(i)]["rate"].AsInt();
        EXPECT_TRUE(rate == 2 || rate == 3) << rate;
    }

    const JsonNode textures = Table("road_texture");
    EXPECT_GE(textures.Count(), 4u);
    EXPECT_LE(textures.Count(), 6u);
    ExpectRowsOneToN(textures, "road_texture");
    std::set<std::string> names;
    for (const auto& row : textures.Members()) names.insert(row.value["tex_name"].AsString());
    EXPECT_EQ(names.size(), textures.Count());
    EXPECT_EQ(names.count(""), 0u);
}

// Lays out every stage the way the track builder does and checks that it
// is a track: corners turn the way the track runs, no two floors share a
// cell, and a drift has room between two corners.
TEST_F(ShippedTables, EveryStageLaysOutAsADrivableTrack)
{
    const JsonNode stages = Table("road_new");
    const JsonNode groups = Table("floor_group");
    const JsonNode floors = Table("floor");
    ASSERT_GE(stages.Count(), 60u);
    ExpectRowsOneToN(stages, "road_new");

    for (const auto& floor : floors.Members()) {
        const std::string& name = floor.value["floorName"].AsString();
        EXPECT_FALSE(Contains(name, "end")) << name;   // the car would take it for the finish
        const bool corner = Contains(name, "R") || Contains(name, "L");
        EXPECT_FALSE(corner && (Contains(name, "2") || Contains(name, "3"))) << name;
        EXPECT_FALSE(Contains(name, "R") && Contains(name, "L")) << name;
    }

    std::size_t firstCells = 0, lastCells = 0;
    for (std::size_t id = 1; id <= stages.Count(); ++id) {
        SCOPED_TRACE("stage " + Id(id));
        const JsonNode stage = stages[Id(id)];
        const std::size_t blocks = stage.Count() - 2;
        ASSERT_GE(blocks, 1u);
        EXPECT_GT(stage["reward"].AsInt(), 0);
        std::size_t seenBlocks = 0;
        for (const auto& m : stage.Members()) seenBlocks += m.key.starts_with("block");
        EXPECT_EQ(seenBlocks, blocks);

        // Cells in units of 10; the two lead-in floors stand at z = 22 and 12.
        std::set<std::pair<int, int>> used{{0, 2}, {0, 1}};
        int x = 0, z = 1, sinceCorner = 100, corners = 0;
        bool isRight = true;
        auto occupy = [&](int cells) {
            for (int c = 0; c < cells; ++c) {
                if (isRight) --z; else --x;
                EXPECT_TRUE(used.insert({x, z}).second) << "two floors at cell " << x << "," << z;
            }
        };
        for (std::size_t b = 1; b <= blocks; ++b) {
            const int value = stage["block" + Id(b)].AsInt();
            ASSERT_GT(value % 100, 0);
            const JsonNode group = groups[Id(value % 100)];
            const std::size_t count = group.Count() - 2;
            for (std::size_t f = 1; f <= count; ++f) {
                const std::string& name = floors[Id(group["floor" + Id(f)].AsInt())]["floorName"].AsString();
                const bool right = Contains(name, "R"), left = Contains(name, "L");
                if (right || left) {
                    // A corner piece is modelled for the direction that leads into it.
                    EXPECT_EQ(right, isRight) << name << " in block " << b << " floor " << f;
                    EXPECT_GE(sinceCorner, 2) << "corners too close in block " << b;
                    occupy(1);
                    isRight = !right;
                    sinceCorner = 0;
                    ++corners;
                } else {
                    const int cells = Contains(name, "3") ? 3 : Contains(name, "2") ? 2 : 1;
                    occupy(cells);
                    sinceCorner += cells;
                }
            }
        }
        occupy(1);   // the end floor
        EXPECT_GE(corners, 2);
        if (id == 1) firstCells = used.size();
        lastCells = used.size();
    }
    // Later stages are longer.
    EXPECT_GT(lastCells, 3 * firstCells);
}

TEST_F(ShippedTables, EveryGroupAndFloorIsWellFormed)
{
    const JsonNode groups = Table("floor_group");
    const JsonNode floors = Table("floor");
    for (const auto& group : groups.Members()) {
        SCOPED_TRACE("floor_group row " + std::string(group.key));
        const std::size_t count = group.value.Count() - 2;
        std::size_t seen = 0;
        for (const auto& m : group.value.Members()) seen += m.key.starts_with("floor");
        EXPECT_EQ(seen, count);
        for (std::size_t f = 1; f <= count; ++f) EXPECT_TRUE(floors.Has(Id(group.value["floor" + Id(f)].AsInt())));
        EXPECT_LT(std::stoi(std::string(group.key)), 100);   // block values keep the group below 100
    }
    for (const auto& floor : floors.Members()) EXPECT_EQ(floor.value.Count(), 1u);
}
