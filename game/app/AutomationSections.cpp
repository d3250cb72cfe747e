#include "game/app/AutomationSections.h"

#include "game/app/GameMgr.h"
#include "game/data/CfgMgr.h"
#include "game/data/DBMgr.h"
#include "game/data/PlayerDate.h"
#include "game/driving/Player.h"
#include "game/race_ui/GameUI.h"
#include "game/track/StageRows.h"
#include "game/ui/UIMgr.h"

#include "engine/automation/StateSections.h"
#include "engine/cloud/LocalCloudStore.h"
#include "engine/cloud/RestCloudStore.h"
#include "engine/gui/Text.h"
#include "engine/scene/Node.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/world/World.h"

namespace game {
namespace {

using Json = engine::StateSections::Json;

Json DescribePlayer()
{
    const PlayerDate* p = PlayerDate::ins;
    if (!p) return nullptr;
    Json out;
    out["OffLineGetGold"] = p->OffLineGetGold().ToString();
    out["Gold"] = p->Gold().ToString();
    out["Diamond"] = p->Diamond().ToString();
    out["UnlockCarLevel"] = p->UnlockCarLevel();
    out["CarUnlockPos"] = p->CarUnlockPos();
    Json slots = Json::array();
    for (const auto& s : p->PosCarId()) slots.push_back(s);
    out["PosCarId"] = std::move(slots);
    out["RoadId"] = p->RoadId();
    out["CarModelId"] = p->CarModelId();
    out["RanBuyCarId"] = p->RanBuyCarId();
    out["VideoGetGold"] = p->VideoGetGold().ToString();
    out["CarAllLevelOld"] = p->CarAllLevelOld();
    out["CarAllLevel"] = p->CarAllLevel();
    out["LastOutTime"] = p->LastOutTime();
    out["PhyNum"] = p->PhyNum();
    out["SpeedDoubleSeconds"] = p->SpeedDoubleSeconds();
    out["SpeedThreeSecods"] = p->SpeedThreeSecods();
    out["SpeedIsAllDay"] = p->SpeedIsAllDay();
    out["UserId"] = p->UserId();
    out["CarPosUnlockLevel"] = p->CarPosUnlockLevel();
    out["IsFirstIn"] = p->IsFirstIn();
    return out;
}

const char* CarStateName(CarState state)
{
    switch (state) {
    case CarState::Invalid: return "Invalid";
    case CarState::Move: return "Move";
    case CarState::DriftLeft: return "DriftLeft";
    case CarState::DriftRight: return "DriftRight";
    case CarState::Die: return "Die";
    case CarState::Finish: return "Finish";
    case CarState::Fly: return "Fly";
    }
    return "Unknown";
}

Json DescribeRace()
{
    const GameMgr* mgr = GameMgr::ins;
    if (!mgr) return nullptr;
    Json out;
    out["isPlay"] = mgr->isPlay;
    out["isRevive"] = mgr->isRevive;
    out["admobIndex"] = mgr->admobIndex;
    if (const Player* car = mgr->player) {
        out["carState"] = CarStateName(car->m_eState);
        const engine::Vec3 p = car->GetNode().Position();
        out["pos"] = Json::array({p.x, p.y, p.z});
        out["speed"] = car->CurMoveSpeed();
        out["RoadCount"] = car->RoadCount;
    } else {
        out["carState"] = nullptr;
        out["pos"] = nullptr;
        out["speed"] = 0;
        out["RoadCount"] = 0;
    }
    std::string progress;
    if (UIMgr::ins)
        if (auto* hud = dynamic_cast<GameUI*>(UIMgr::ins->LoadedUI(UIType::GameUI)); hud && hud->roadText)
            progress = hud->roadText->GetText();
    out["progress"] = progress;
    // The stage number the player is on (as the HUD shows it) and the row
    // of road_new its track is laid from.
    const int stage = PlayerDate::ins ? PlayerDate::ins->RoadId() : 0;
    const int stages = static_cast<int>(CfgMgr::Ins().GetCfg("road_new").Count());
    out["stage"] = stage;
    out["stageRow"] = StageRow(stage, stages);
    return out;
}

} // namespace

void AddGameStateSections(engine::World& world, engine::StateSections& sections)
{
    sections.Add("player", &DescribePlayer);
    sections.Add("race", &DescribeRace);
    sections.Add("db", [&world] {
        Json out;
        const DBMgr& db = DBMgr::Ins();
        out["isInit"] = db.isInit;
        out["isHaveLeanData"] = db.isHaveLeanData;
        std::string backend = "none";
        if (auto* cloud = world.FindService<engine::CloudStore>()) {
            if (dynamic_cast<engine::LocalCloudStore*>(cloud)) backend = "local";
            else if (dynamic_cast<engine::RestCloudStore*>(cloud)) backend = "rest";
            else backend = "other";
        }
        out["cloud"] = backend;
        out["storeOpen"] = world.FindService<engine::KeyValueStore>() != nullptr;
        return out;
    });
}

} // namespace game
