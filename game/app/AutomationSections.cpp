#include "game/app/AutomationSections.h"

#include "game/data/DBMgr.h"
#include "game/data/PlayerDate.h"

#include "engine/automation/StateSections.h"
#include "engine/cloud/LocalCloudStore.h"
#include "engine/cloud/RestCloudStore.h"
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

} // namespace

void AddGameStateSections(engine::World& world, engine::StateSections& sections)
{
    sections.Add("player", &DescribePlayer);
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
