#pragma once
// Lays out one stage's track before a race and takes it down after it. A
// track is a chain of floor tiles: two lead-in floors, the floors of the
// stage's blocks in table order, then the end floor. It runs along -z
// (right-running) or -x (left-running) and turns at corner pieces, so the
// whole track is a staircase towards -x and -z. One cell is 10 units.
//
// Floors come from the pool by name, or from their template under
// floorPrePath. Every floor is modelled facing its own direction, so the
// builder only positions them (world space) and never rotates one.
//
// Floor names classify the piece:
//   - an upper-case 'R' or 'L': a corner, loaded under its own name;
//   - anything else is completed with "_R" or "_L" for the direction it is
//     laid in;
//   - a '2' or '3': two or three cells long ('3' wins);
//   - "road_1_up" in the completed name: a ramp, the floors after it stand
//     2.5 higher.
// A floor's node bears exactly its completed name: the pool and the car's
// finish and direction tests key on it.

#include "engine/core/Math.h"
#include "engine/scene/NodeHandle.h"
#include "game/data/SingleTon.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Node;
class World;
}

namespace game {

class RoadMgr2 : public SingleTon<RoadMgr2> {
public:
    explicit RoadMgr2(engine::World& world) : world(world) {}

    // Builds stage id. An id past the last row of road_new builds the row
    // that StageRow gives it. A track still standing is taken down first.
    void CreateRoad(int id);
    void MakeRoads(int id);

    void PutFloor(std::string floorName, bool isRight);
    // id is the floor id, a row key of the floor table.
    void PutSpeFloor(const std::string& id, bool isRight);
    void PutEndFloor(bool isRight);

    // Each advances the cursor and returns where the next floor stands.
    engine::Vec3 GetRightPos();
    engine::Vec3 GetLeftPos();
    // A floor mul cells long stands on its first cell; the cursor then skips
    // the cells it covers.
    engine::Vec3 GetRightSpePos(int mul);
    engine::Vec3 GetLeftSpePos(int mul);
    // The end floor stands one cell on, shifted 5 units sideways.
    engine::Vec3 GetRightEndPos();
    engine::Vec3 GetLeftEndPos();

    // From the pool, else a new copy of its template under trackRoot with
    // the copy suffix removed; appended to floorList either way.
    engine::Node& GetFloor(const std::string& floorName);
    // Draws one of road_texture's rows and puts its picture on every floor
    // of the track. The art gives each floor its surface as the first
    // MeshRenderer of the floor's tree (the root's own, else depth first
    // below it, inactive nodes included); that renderer's material gets the
    // texture. A picture that does not load leaves the floors untextured.
    void SetRandomTexture();
    // Every floor back to the pool under its name; the list is emptied.
    void ClearFloor();
    // Floors between the lead-in and the end floor: the race's 100 %.
    int GetFloorNumTotal() const;
    // The way the track runs on from a floor of the current track: true
    // along -z (right-running), false along -x. A corner leads out in the
    // direction it turns to; the end floor keeps the direction it was laid
    // in. Empty for a node that is not a floor of this track.
    std::optional<bool> LeavesRightRunning(const engine::Node& floor) const;
    // Restarts the end floor's "FireWork" effect; nothing when it has none.
    void PlayeFireWorkParticle();

    // The placement cursor: the world position of the last cell filled.
    float floorX = 0;
    float floorY = 0;
    float floorZ = 0;
    // Blocks in the stage being built.
    int pathNum = 0;
    std::string rightFloorName = "road_1";
    std::string endFloorName = "road_end";
    std::string floorPrePath = "Prefab/Road/";
    std::string floorTexturePath = "Texture/Floor/";
    // The current track's floors in placement order: lead-in first, end
    // floor last. Observed; the nodes live under trackRoot.
    std::vector<engine::NodeHandle> floorList;
    // The ramps of the current track, in placement order (observed), and
    // where each stands (world space, as laid: the track root stays put
    // through a race), for the car's look ahead every frame.
    std::vector<engine::NodeHandle> ramps;
    std::vector<engine::Vec3> rampPositions;
    // The race controller's track root (`roads`), parent of every floor it
    // builds. Set before the first CreateRoad.
    engine::NodeHandle trackRoot;

private:
    engine::World& world;

    static bool IsCorner(std::string_view name);
    static std::string CompleteName(std::string name, bool isRight);
};

} // namespace game
