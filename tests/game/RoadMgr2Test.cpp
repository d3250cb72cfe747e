/*
 * Builds tracks from stage tables and compares the floors laid, by name and position, with
 * expected layouts. Each test creates its own TrackWorld, which roots the templates and hands the
 * track manager its parent node; CreateRoad() then fills floorList and ClearFloor() returns the
 * floors to the pool. Most tests use small fixture tables with layouts worked out by hand, while
 * the last one walks each shipped stage with its own model of the cell grid. Pool reuse, the
 * texture draw, the end floor's effect and failed builds are covered in between.
 */
#include "game/track/RoadMgr2.h"

#include "game/app/ComponentTypes.h"
#include "game/data/CfgMgr.h"
#include "game/track/PoolMgr.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/graphics/ImageCache.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/ResourceStore.h"
#include "engine/world/ComponentRegistry.h"
#include "engine/scene/Layers.h"
#include "engine/world/TemplateError.h"
#include "engine/world/TemplateStore.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

using game::CfgMgr;
using game::PoolMgr;
using game::RoadMgr2;

namespace {

// Joined at compile time, so DG_TEST_DATA_DIR has to be a string literal.
const std::filesystem::path kFixtures = DG_TEST_DATA_DIR "/TrackFixtures";

// Counts how often the node it sits on is switched on and off.
class EnableCounter : public engine::Component {
public:
    int enables = 0;
    int disables = 0;

protected:
    // Building a track may already switch the node on, so tests compare against counts taken
    // beforehand and not against zero.
    void OnEnable() override { ++enables; }
    void OnDisable() override { ++disables; }
};

// A World whose templates come from root, with the track root `roads` in
// its scene. The fixture floors carry a bare MeshRenderer under a type name
// of their own, so they stay loadable whatever the game registers.
struct TrackWorld {
    // The world is declared before roads and so is built first, which the initialiser needs
    // because the node comes from that world's scene. Swapping the two members would break this.
    explicit TrackWorld(const std::filesystem::path& root, std::uint64_t seed = 0)
        : world(engine::WorldDef{root, seed, nullptr}), roads(world.GetScene().CreateNode("roads"))
    {
        // The registry is filled completely before it is moved into the template store; after the
        // move this local can no longer add types for it.
        engine::ComponentRegistry registry;
        game::RegisterComponentTypes(registry);
        registry.Register<engine::MeshRenderer>("FixtureMeshRenderer");
        registry.Register<EnableCounter>("FixtureEnableCounter");
        world.SetService(std::make_unique<engine::TemplateStore>(world, std::move(registry)));
        // A plain pointer into this world's scene, so the track manager must not build with it
        // once the world is gone.
        RoadMgr2::Ins().trackRoot = &roads;
    }

    engine::World world;
    engine::Node& roads;
};

// The four track tables as shipped, for a World rooted elsewhere.
void UseShippedTrackTables()
{
    engine::ResourceStore shipped(DG_RES_DIR);
    CfgMgr reader(shipped);
    // Asking for a table makes the reader load it into its own cfgDic, from which the next
    // statement takes it.
    for (const char* table : {"road_new", "floor_group", "floor", "road_texture"}) reader.GetCfg(table);
    // merge() moves only tables that the target does not have yet. This must therefore run before
    // the world reads any of the four, or the fixture's version would stay in place.
    CfgMgr::Ins().cfgDic.merge(reader.cfgDic);
}

// One floor as the tests compare it. Exact comparison of positions works because the expected
// coordinates are multiples of 0.5, which floats hold without rounding.
struct Laid {
    std::string name;
    engine::Vec3 at;
    bool operator==(const Laid& o) const { return name == o.name && at == o.at; }
};

// GoogleTest finds this by argument lookup and uses it to print readable floors when two layouts
// differ.
void PrintTo(const Laid& l, std::ostream* os) { *os << l.name << " (" << l.at.x << ", " << l.at.y << ", " << l.at.z << ")"; }

// Returns copies in build order, so a layout can be kept and compared after the floors themselves
// have been cleared or reused.
std::vector<Laid> Track()
{
    std::vector<Laid> out;
    for (const engine::NodeHandle& floor : RoadMgr2::Ins().floorList) out.push_back({floor->Name(), floor->Position()});
    return out;
}

// Counts the whole subtree without the node itself. Pooled floors stay under the track root, so an
// unchanged count means that no new floor was built.
std::size_t NodesBelow(const engine::Node& node)
{
    std::size_t n = node.ChildCount();
    for (std::size_t i = 0; i < node.ChildCount(); ++i) n += NodesBelow(*node.Child(i));
    return n;
}

const engine::MeshRenderer& Surface(const engine::Node& floor)
{
    const auto* surface = floor.GetComponentInChildren<engine::MeshRenderer>(true);
    EXPECT_NE(surface, nullptr) << floor.Name();
    return *surface;
}

} // namespace

TEST(RoadMgr2, LaysEachStageCellByCell)
{
    struct Case {
        int stage;
        const char* what;
        std::vector<Laid> floors; // after the two lead-in floors
        engine::Vec3 cursor;
    };
    // A cell is 10 units. Floors ending in R run towards lower z, those ending in L towards lower
    // x, and a corner switches between them. Stage 2 goes from z 2 to the corner at z -8, then to
    // x -10 and -20; the three-cell floor there puts the end at x -50. The end floor is shifted 5
    // units sideways, to z -3, while the cursor keeps the unshifted cell.
    const std::vector<Case> cases{
        {1, "no blocks", {{"road_end", {5, 0, 2}}}, {0, 0, 2}},
        {2,
         "plain, corner R, plain, three cells",
         {{"road_1_R", {0, 0, 2}},
          {"road_turn_R", {0, 0, -8}},
          {"road_1_L", {-10, 0, -8}},
          {"road_3_L", {-20, 0, -8}},
          {"road_end", {-50, 0, -3}}},
         {-50, 0, -8}},
        {3,
         "block 205 is group 5: a ramp, then one cell higher",
         {{"road_1_up_R", {0, 0, 2}}, {"road_1_R", {0, 2.5f, -8}}, {"road_end", {5, 2.5f, -18}}},
         {0, 2.5f, -18}},
        {4,
         "a name with both R and L loads as it is and turns left",
         {{"road_RL", {0, 0, 2}}, {"road_1_L", {-10, 0, 2}}, {"road_end", {-20, 0, 7}}},
         {-20, 0, 2}},
        {5,
         "two blocks in order (201 is group 1), two-cell floors both ways, a corner back to the right",
         {{"road_turn_R", {0, 0, 2}},
          {"road_2_L", {-10, 0, 2}},
          {"road_turn_L", {-30, 0, 2}},
          {"road_2_R", {-30, 0, -8}},
          {"road_1_R", {-30, 0, -28}},
          {"road_turn_R", {-30, 0, -38}},
          {"road_1_L", {-40, 0, -38}},
          {"road_3_L", {-50, 0, -38}},
          {"road_end", {-80, 0, -33}}},
         {-80, 0, -38}},
    };

    TrackWorld w(kFixtures);
    RoadMgr2& road = RoadMgr2::Ins();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        road.CreateRoad(c.stage);
        // Two lead-in floors precede each stage at z 22 and 12, which puts the stage's own first
        // cell at z 2.
        std::vector<Laid> expected{{"road_1_R", {0, 0, 22}}, {"road_1_R", {0, 0, 12}}};
        expected.insert(expected.end(), c.floors.begin(), c.floors.end());
        EXPECT_EQ(Track(), expected);
        EXPECT_EQ(road.floorX, c.cursor.x);
        EXPECT_EQ(road.floorY, c.cursor.y);
        EXPECT_EQ(road.floorZ, c.cursor.z);
        // The total leaves out the lead-in floors and the end floor; stage 2 lists five floors
        // here and reports four.
        EXPECT_EQ(road.GetFloorNumTotal(), static_cast<int>(c.floors.size()) - 1);
        for (const engine::NodeHandle& floor : road.floorList) {
            EXPECT_EQ(floor->Layer(), 11) << floor->Name();
            EXPECT_EQ(floor->Parent(), &w.roads) << floor->Name();
            EXPECT_TRUE(floor->ActiveInHierarchy()) << floor->Name();
        }
        road.ClearFloor();
    }
    EXPECT_EQ(road.pathNum, 2);
}

// The fixture's five rows are fewer than the rotation past the table, so
// stages 6, 7, ... build rows 1, 2, ... again: 9 and 99 build row 4.
TEST(RoadMgr2, StageAboveTheLastBuildsARowOfTheTableAgain)
{
    TrackWorld w(kFixtures);
    RoadMgr2& road = RoadMgr2::Ins();
    road.CreateRoad(4);
    const std::vector<Laid> fourth = Track();
    // The row repeats with the table's length: (9 - 1) mod 5 and (99 - 1) mod 5 are both 3,
    // counted from zero, which is the fourth row.
    for (int stage : {9, 99}) {
        road.ClearFloor();
        road.CreateRoad(stage);
        EXPECT_EQ(Track(), fourth) << stage;
    }
}

TEST(RoadMgr2, TeardownPoolsEveryFloorAndTheNextTrackReusesThem)
{
    TrackWorld w(kFixtures);
    RoadMgr2& road = RoadMgr2::Ins();
    PoolMgr& pool = PoolMgr::Ins();

    road.CreateRoad(5);
    // The handles are copied because ClearFloor() empties floorList, and the pooled floors still
    // have to be inspected afterwards.
    const std::vector<engine::NodeHandle> first = road.floorList;
    const std::vector<Laid> layout = Track();
    const std::size_t nodes = NodesBelow(w.roads);

    road.ClearFloor();
    EXPECT_TRUE(road.floorList.empty());
    std::map<std::string, std::size_t> pooled;
    for (const engine::NodeHandle& floor : first) {
        EXPECT_FALSE(floor->ActiveSelf()) << floor->Name();
        EXPECT_EQ(floor->Parent(), &w.roads) << floor->Name();
        ++pooled[floor->Name()];
    }
    // The pool is keyed by floor name. Equal counts show that each floor went back once, neither
    // lost nor pooled twice.
    for (const auto& [name, count] : pooled) EXPECT_EQ(pool.pool.at(name).size(), count) << name;

    // The same stage again, then a different one whose kinds the pool holds:
    // nothing new is built, and the second build hands out the same objects.
    road.CreateRoad(5);
    EXPECT_EQ(Track(), layout);
    const auto nodesOf = [](const std::vector<engine::NodeHandle>& list) {
        std::set<const engine::Node*> out;
        for (const engine::NodeHandle& h : list) out.insert(h.Get());
        return out;
    };
    // Compared as sets, since the pool may hand out floors of the same name in a different order.
    EXPECT_EQ(nodesOf(road.floorList), nodesOf(first));
    for (const engine::NodeHandle& floor : road.floorList) EXPECT_TRUE(floor->ActiveSelf()) << floor->Name();
    road.ClearFloor();
    // Stage 2 needs three road_1_R with the lead-in, and stage 5 used exactly three, so the pool
    // just covers it.
    road.CreateRoad(2);
    EXPECT_EQ(NodesBelow(w.roads), nodes);

    // Building over a track that was never taken down pools the old one
    // first instead of leaving it standing.
    road.CreateRoad(1);
    // Stage 1 has no blocks, so only the lead-in and end floors stand, and they come from the
    // stage 2 track that was still in place.
    EXPECT_EQ(road.GetFloorNumTotal(), 0);
    EXPECT_EQ(NodesBelow(w.roads), nodes);
}

TEST(RoadMgr2, OneTextureDrawnUniformlyPerTrackCoversEveryFloor)
{
    constexpr std::uint64_t seed = 20240611;
    TrackWorld w(kFixtures, seed);
    RoadMgr2& road = RoadMgr2::Ins();
    // Seeded like the world, this generator predicts the picture of each track. It stays in step
    // only while CreateRoad() makes exactly one draw, over the same range, per build; an
    // additional draw from the world's generator would shift the results that follow.
    engine::Random reference(seed);
    const std::vector<std::string> names{"asphalt", "desert", "snow", "no_such_texture"};

    // The missing picture is warned about once; the capture checks it, the
    // console need not show it.
    struct QuietConsole {
        QuietConsole() { engine::log::SetConsoleLevel(engine::log::Level::Error); }
        ~QuietConsole() { engine::log::SetConsoleLevel(engine::log::Level::Info); }
    } quiet;
    // Draws run from 1 to 4, because the upper bound of Range() is excluded. Slot 0 stays unused
    // so that a draw can index directly.
    std::vector<int> seen(names.size() + 1, 0);
    for (int build = 0; build < 200; ++build) {
        const int r = reference.Range(1, static_cast<int>(names.size()) + 1);
        ++seen[r];
        // A fresh capture for each build, so the check below sees only what this build logged.
        engine::log::Capture log;
        road.CreateRoad(2); // the corner's surface is on a child node
        auto* images = w.world.FindService<engine::ImageCache>();
        ASSERT_NE(images, nullptr);
        const std::string path = "Texture/Floor/" + names[r - 1];
        // Comparing image addresses works for the missing picture too, since its path also yields
        // one cached image, the placeholder.
        const engine::Image* expected = &images->Get(path);
        for (const engine::NodeHandle& floor : road.floorList) EXPECT_EQ(Surface(*floor).material.texture, expected) << floor->Name();
        // A texture that does not load is drawn as the checkerboard, and the
        // first track that asks for it says so.
        if (r == 4) {
            EXPECT_EQ(expected->width, engine::ImageCache::kPlaceholderSize);
        }
        // True only for the first track that draws the fourth name; later ones must stay silent.
        EXPECT_EQ(log.Contains(path), r == 4 && seen[4] == 1) << build;
        road.ClearFloor();
    }
    // 200 draws over four names average 50 each, so more than 25 is a loose bound, and the fixed
    // seed makes the outcome repeatable.
    for (std::size_t r = 1; r < seen.size(); ++r) EXPECT_GT(seen[r], 25) << names[r - 1];
}

TEST(RoadMgr2, FireWorkRestartsOnTheEndFloorOnly)
{
    TrackWorld w(kFixtures);
    RoadMgr2& road = RoadMgr2::Ins();
    road.CreateRoad(2);
    engine::Node* fireWork = road.floorList.back()->Find("FireWork");
    ASSERT_NE(fireWork, nullptr);
    auto* counter = fireWork->GetComponent<EnableCounter>();
    // Taken after the build, so that switching the floor on during CreateRoad() does not count as
    // a restart.
    const int enables = counter->enables;
    const int disables = counter->disables;

    road.PlayeFireWorkParticle();
    EXPECT_TRUE(fireWork->ActiveSelf());
    // Exactly one switch off and one switch on: an effect that is already active would not restart
    // by being activated again.
    EXPECT_EQ(counter->disables, disables + 1);
    EXPECT_EQ(counter->enables, enables + 1);

    road.ClearFloor();
    // floorList is empty here, so the call must cope without a last floor. The counter can still
    // be read because the cleared end floor is pooled, not destroyed.
    road.PlayeFireWorkParticle(); // no track: nothing to play
    EXPECT_EQ(counter->enables, enables + 1);
}

TEST(RoadMgr2, MissingTemplateOrTrackRootStopsTheBuild)
{
    {
        TrackWorld w(kFixtures);
        // Planted before the first build, so this table is used in place of the fixture's file.
        // Row 1 names a floor without a template, and stage 2 begins with that row.
        CfgMgr::Ins().cfgDic.emplace(
            "floor", engine::JsonDocument::Parse(R"({"1":{"floorName":"road_9"},"3":{"floorName":"road_2"},)"
                                                 R"("4":{"floorName":"road_3"},"5":{"floorName":"road_turn_R"}})",
                                                 "floor"));
        try {
            RoadMgr2::Ins().CreateRoad(2);
            ADD_FAILURE() << "built a floor that has no template";
        } catch (const engine::TemplateError& e) {
            // The message must give the full template path, including the direction suffix that
            // was added to the table's name.
            EXPECT_NE(std::string(e.what()).find("Prefab/Road/road_9_R"), std::string::npos) << e.what();
        }
    }
    TrackWorld w(kFixtures);
    RoadMgr2::Ins().trackRoot = nullptr;
    // Even stage 1, which has no blocks, needs the root, because the lead-in and end floors are
    // placed under it.
    EXPECT_THROW(RoadMgr2::Ins().CreateRoad(1), std::logic_error);
}

// Every shipped stage, against the shipped floor templates once they exist
// and against stand-ins named like them until then: each floor joins the one
// before it, no two floors share a cell, ramps lift what follows, and the end
// floor comes last.
TEST(RoadMgr2, EveryShippedStageIsOneUnbrokenNonCrossingChain)
{
    const bool realFloors = std::filesystem::exists(DG_RES_DIR "/Prefab/Road/road_end.json");
    TrackWorld w(realFloors ? std::filesystem::path(DG_RES_DIR) : kFixtures);
    if (!realFloors) UseShippedTrackTables();
    RoadMgr2& road = RoadMgr2::Ins();
    const std::set<std::string> pieces{"road_1_R", "road_1_L", "road_1_up_R", "road_1_up_L", "road_2_R",   "road_2_L",
                                       "road_3_R", "road_3_L", "road_turn_R", "road_turn_L", "road_end"};

    const int stages = static_cast<int>(CfgMgr::Ins().GetCfg("road_new").Count());
    ASSERT_GT(stages, 0);
    for (int stage = 1; stage <= stages; ++stage) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        road.CreateRoad(stage);
        const std::vector<Laid> track = Track();
        // Two lead-in floors and the end floor are the least a track can have, and the count below
        // relies on it.
        ASSERT_GE(track.size(), 3u);
        EXPECT_EQ(road.GetFloorNumTotal(), static_cast<int>(track.size()) - 3);

        std::set<std::pair<int, int>> cells;
        bool right = true;
        float height = 0;
        engine::Vec3 last{0, 0, 32}; // the cell before the first lead-in floor
        // Reads the heading by reference, so flipping it at a corner changes the next step without
        // any further bookkeeping.
        auto step = [&right](engine::Vec3 p) { return right ? p + engine::Vec3{0, 0, -10} : p + engine::Vec3{-10, 0, 0}; };
        // Height is left out of the key, so a raised floor passing over a lower one also counts as
        // a collision. Rounding gives whole-number keys.
        auto take = [&cells](engine::Vec3 cell) {
            EXPECT_TRUE(cells.insert({static_cast<int>(std::lround(cell.x)), static_cast<int>(std::lround(cell.z))}).second)
                << "two floors on cell (" << cell.x << ", " << cell.z << ")";
        };
        for (std::size_t i = 0; i + 1 < track.size(); ++i) {
            const Laid& f = track[i];
            SCOPED_TRACE("floor " + std::to_string(i) + " " + f.name);
            EXPECT_TRUE(pieces.count(f.name) && f.name != "road_end");
            engine::Vec3 cell = step(last);
            cell.y = height;
            EXPECT_EQ(f.at, cell);
            // A corner is named after the direction it is entered from and fills one cell. The
            // heading flips only after that cell is recorded, so the next floor continues the new
            // way.
            if (f.name == "road_turn_R" || f.name == "road_turn_L") {
                EXPECT_EQ(f.name == "road_turn_R", right) << "corner entered the wrong way";
                take(cell);
                last = cell;
                right = !right;
                continue;
            }
            EXPECT_EQ(f.name.substr(f.name.size() - 2), right ? "_R" : "_L");
            // The length is read from the digit in the name: road_3_L covers three cells and
            // road_1_up_R one. Corners carry no digit and have already been handled above.
            const int cellsLong = f.name.find('3') != std::string::npos ? 3 : f.name.find('2') != std::string::npos ? 2 : 1;
            // A floor's position is its first cell. The loop claims the remaining ones and leaves
            // the final cell in last, from which the next floor must follow on.
            for (int k = 0; k < cellsLong; ++k, cell = step(cell)) {
                take(cell);
                last = cell;
            }
            // Raised after the ramp has been checked: the ramp itself stands at the old height,
            // and the floors behind it are 2.5 higher.
            if (f.name.find("road_1_up") != std::string::npos) height += 2.5f;
        }
        const Laid& end = track.back();
        EXPECT_EQ(end.name, "road_end");
        engine::Vec3 endCell = step(last);
        endCell.y = height;
        take(endCell);
        // The end floor claims the next cell like any other, but is placed half a cell to the
        // side: along x when heading R, along z when heading L.
        EXPECT_EQ(end.at, endCell + (right ? engine::Vec3{5, 0, 0} : engine::Vec3{0, 0, 5}));
        for (const engine::NodeHandle& floor : road.floorList) EXPECT_EQ(floor->Layer(), engine::Layers::Floor) << floor->Name();
        road.ClearFloor();
    }
}
