#include "game/track/RoadMgr2.h"

#include "game/data/CfgMgr.h"
#include "game/track/PoolMgr.h"
#include "game/track/StageRows.h"

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/graphics/ImageCache.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/ResourceStore.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Node.h"
#include "engine/world/TemplateStore.h"
#include "engine/world/World.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace game {

namespace {

constexpr float kCell = 10;
// The end floor sits this far to the side of its cell.
constexpr float kEndShift = 5;
// How much higher everything after a ramp stands.
constexpr float kRampRise = 2.5f;
// Where the cursor starts: the first lead-in floor lands one cell on, at z 22.
constexpr engine::Vec3 kCursorStart{0, 0, 32};
// A stage row and a group row each hold two members besides their blocks or
// floors (reward and note; tier and note).
constexpr int kExtraMembers = 2;

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// How many numbered entries ("block1"..., "floor1"...) a row lists.
int ListedCount(const engine::JsonNode& row) { return static_cast<int>(row.Count()) - kExtraMembers; }

} // namespace

bool RoadMgr2::IsCorner(std::string_view name) { return Contains(name, "R") || Contains(name, "L"); }

std::string RoadMgr2::CompleteName(std::string name, bool isRight)
{
    if (!IsCorner(name)) name += isRight ? "_R" : "_L";
    return name;
}

void RoadMgr2::CreateRoad(int id)
{
    // The race controller maps the stage number to its row too; doing it
    // here keeps a number past the table from asking for a row that is not there.
    const int stages = static_cast<int>(CfgMgr::Ins().GetCfg("road_new").Count());
    if (id > stages) id = StageRow(id, stages);
    // A track left standing would stay in the scene next to the new one and
    // spoil the progress count.
    if (!floorList.empty()) ClearFloor();
    MakeRoads(id);
}

void RoadMgr2::MakeRoads(int id)
{
    floorX = kCursorStart.x;
    floorY = kCursorStart.y;
    floorZ = kCursorStart.z;

    CfgMgr& cfg = CfgMgr::Ins();
    const engine::JsonNode road = cfg.GetCfg("road_new")[std::to_string(id)];
    const engine::JsonNode groups = cfg.GetCfg("floor_group");
    const engine::JsonNode floors = cfg.GetCfg("floor");
    pathNum = ListedCount(road);

    PutFloor(rightFloorName, true);
    PutFloor(rightFloorName, true);

    bool isRight = true;
    for (int b = 1; b <= pathNum; ++b) {
        const int groupId = road["block" + std::to_string(b)].AsInt() % 100;
        const engine::JsonNode group = groups[std::to_string(groupId)];
        const int floorCount = ListedCount(group);
        for (int f = 1; f <= floorCount; ++f) {
            const std::string floorId = std::to_string(group["floor" + std::to_string(f)].AsInt());
            const std::string& name = floors[floorId]["floorName"].AsString();
            if (Contains(name, "2") || Contains(name, "3"))
                PutSpeFloor(floorId, isRight);
            else
                PutFloor(name, isRight);
            // A corner is laid in the direction that led into it; what
            // follows runs the other way. 'R' wins over 'L'.
            if (Contains(name, "R"))
                isRight = false;
            else if (Contains(name, "L"))
                isRight = true;
        }
    }

    PutEndFloor(isRight);
    SetRandomTexture();
}

void RoadMgr2::PutFloor(std::string floorName, bool isRight)
{
    const std::string name = CompleteName(std::move(floorName), isRight);
    engine::Node& floor = GetFloor(name);
    floor.SetPosition(isRight ? GetRightPos() : GetLeftPos());
    if (Contains(name, "road_1_up")) {
        floorY += kRampRise;
        ramps.push_back(&floor);
        rampPositions.push_back(floor.Position());
    }
    floor.SetLayer(engine::Layers::Floor);
}

void RoadMgr2::PutSpeFloor(const std::string& id, bool isRight)
{
    std::string name = CfgMgr::Ins().GetCfg("floor")[id]["floorName"].AsString();
    const int mul = Contains(name, "3") ? 3 : 2;
    name = CompleteName(std::move(name), isRight);
    engine::Node& floor = GetFloor(name);
    floor.SetPosition(isRight ? GetRightSpePos(mul) : GetLeftSpePos(mul));
    floor.SetLayer(engine::Layers::Floor);
}

void RoadMgr2::PutEndFloor(bool isRight)
{
    engine::Node& floor = GetFloor(endFloorName);
    floor.SetPosition(isRight ? GetRightEndPos() : GetLeftEndPos());
    floor.SetLayer(engine::Layers::Floor);
}

engine::Vec3 RoadMgr2::GetRightPos()
{
    floorZ -= kCell;
    return {floorX, floorY, floorZ};
}

engine::Vec3 RoadMgr2::GetLeftPos()
{
    floorX -= kCell;
    return {floorX, floorY, floorZ};
}

engine::Vec3 RoadMgr2::GetRightSpePos(int mul)
{
    floorZ -= kCell;
    const engine::Vec3 at{floorX, floorY, floorZ};
    floorZ -= kCell * static_cast<float>(mul) - kCell;
    return at;
}

engine::Vec3 RoadMgr2::GetLeftSpePos(int mul)
{
    floorX -= kCell;
    const engine::Vec3 at{floorX, floorY, floorZ};
    floorX -= kCell * static_cast<float>(mul) - kCell;
    return at;
}

engine::Vec3 RoadMgr2::GetRightEndPos()
{
    floorZ -= kCell;
    return {floorX + kEndShift, floorY, floorZ};
}

engine::Vec3 RoadMgr2::GetLeftEndPos()
{
    floorX -= kCell;
    return {floorX, floorY, floorZ + kEndShift};
}

engine::Node& RoadMgr2::GetFloor(const std::string& floorName)
{
    PoolMgr& pool = PoolMgr::Ins();
    engine::Node* floor = pool.HasKey(floorName) ? pool.GetObj(floorName) : nullptr;
    if (!floor) {
        if (!trackRoot) throw std::logic_error("RoadMgr2::GetFloor(): no track root to put \"" + floorName + "\" under");
        auto& templates = world.GetService<engine::TemplateStore>();
        floor = &templates.Instantiate(floorPrePath + floorName, trackRoot.Get());
        floor->SetName(engine::TemplateStore::WithoutCloneSuffix(floor->Name()));
    }
    floorList.push_back(floor);
    return *floor;
}

void RoadMgr2::SetRandomTexture()
{
    const engine::JsonNode textures = CfgMgr::Ins().GetCfg("road_texture");
    const int count = static_cast<int>(textures.Count());
    const int r = world.Rng().Range(1, count + 1);
    const std::string path = floorTexturePath + textures[std::to_string(r)]["tex_name"].AsString();

    auto* images = world.FindService<engine::ImageCache>();
    if (!images) images = &world.SetService(std::make_unique<engine::ImageCache>(world.Resources()));
    const engine::Image* texture = nullptr;
    try {
        texture = &images->Get(path);
    } catch (const engine::ResourceError& e) {
        engine::log::Warn("RoadMgr2::SetRandomTexture(): the floors stay untextured: {}", e.what());
    }

    // Every floor has a material of its own here, so each one gets the
    // picture; pooled floors off the track get it when they are laid again.
    for (const engine::NodeHandle& handle : floorList)
        if (engine::Node* floor = handle.Get())
            if (auto* surface = floor->GetComponentInChildren<engine::MeshRenderer>(true)) surface->material.texture = texture;
}

void RoadMgr2::ClearFloor()
{
    PoolMgr& pool = PoolMgr::Ins();
    for (const engine::NodeHandle& handle : floorList) {
        // A floor that no longer exists has nothing to give back.
        engine::Node* floor = handle.Get();
        if (!floor) continue;
        // A floor's pool key is its name: the template's, without "(Clone)".
        const std::string& objectName = floor->Name();
        pool.PushObj(objectName, *floor);
    }
    floorList.clear();
    ramps.clear();
    rampPositions.clear();
}

int RoadMgr2::GetFloorNumTotal() const { return static_cast<int>(floorList.size()) - 3; }

std::optional<bool> RoadMgr2::LeavesRightRunning(const engine::Node& floor) const
{
    const auto it = std::find(floorList.begin(), floorList.end(), &floor);
    if (it == floorList.end()) return std::nullopt;
    // Floors are laid one after the other along -z or -x, so the step to
    // the next one is the way out (the end floor's sideways shift is half a
    // step); the last floor carries on the way it was reached.
    const bool last = std::next(it) == floorList.end();
    if (last && it == floorList.begin()) return true;
    const engine::Vec3 from = last ? (*std::prev(it))->Position() : floor.Position();
    const engine::Vec3 to = last ? floor.Position() : (*std::next(it))->Position();
    return from.z - to.z >= from.x - to.x;
}

void RoadMgr2::PlayeFireWorkParticle()
{
    engine::Node* end = floorList.empty() ? nullptr : floorList.back().Get();
    if (!end) return;
    if (engine::Node* fireWork = end->Find("FireWork")) {
        fireWork->SetActive(false);
        fireWork->SetActive(true);
    }
}

} // namespace game
