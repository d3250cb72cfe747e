/*
 * Registers four sections of the automation state reply: player, race, audio and db. Each is a
 * callback that reads the live singletons and World services when it runs, so its values are
 * current at that moment. None of them assumes that the game is fully started: an absent player,
 * race, HUD, audio device or cloud store has its own answer. The callbacks only read and describe;
 * they change no game state.
 */
#include "game/app/AutomationSections.h"

#include "game/app/GameMgr.h"
#include "game/data/CfgMgr.h"
#include "game/data/DBMgr.h"
#include "game/data/PlayerDate.h"
#include "game/data/SavedKeys.h"
#include "game/driving/Player.h"
#include "game/race_ui/GameUI.h"
#include "game/track/StageRows.h"
#include "game/ui/AudioMgr.h"
#include "game/ui/UIMgr.h"

#include "engine/audio/AudioDevice.h"
#include "engine/automation/StateSections.h"
#include "engine/cloud/LocalCloudStore.h"
#include "engine/cloud/RestCloudStore.h"
#include "engine/gui/Text.h"
#include "engine/scene/Node.h"
#include "engine/session/SessionCloudStores.h"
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
    // The table of saved keys drives the output, so a new key appears here by itself once it has a
    // show function. Keys without one are left out.
    for (const SavedKey& key : kSavedKeys)
        if (key.show) out[std::string(key.name)] = key.show(*p);
    // Two properties are never saved: the open slots and the current score.
    out["CarUnlockPos"] = p->CarUnlockPos();
    out["CarAllLevelOld"] = p->CarAllLevelOld();
    return out;
}

const char* CarStateName(CarState state)
{
    // There is no default case, which lets a compiler warn when a new state is not handled. A
    // value outside the enumeration falls through to "Unknown".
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
    // Both branches write the same four members, so a reader of the reply finds them whether or
    // not a car exists.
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
    // Taken from the HUD's own text, so it is what the player sees; it stays empty while the HUD
    // or its text is absent.
    std::string progress;
    if (UIMgr::ins)
        if (auto* hud = UIMgr::ins->LoadedUI<GameUI>(); hud && hud->roadText)
            progress = hud->roadText->GetText();
    out["progress"] = progress;
    // The stage number the player is on (as the HUD shows it) and the row
    // of road_new its track is laid from.
    const int stage = PlayerDate::ins ? PlayerDate::ins->RoadId() : 0;
    const int stages = static_cast<int>(CfgMgr::Ins().GetCfg("road_new").Count());
    out["stage"] = stage;
    // The stage number and the table row are reported separately, because StageRow() derives the
    // row from both the stage and the number of rows.
    out["stageRow"] = StageRow(stage, stages);
    return out;
}

} // namespace

void AddGameStateSections(engine::World& world, engine::StateSections& sections)
{
    sections.Add("player", &DescribePlayer);
    sections.Add("race", &DescribeRace);
    // The switches as the player set them, and what the device does with them.
    sections.Add("audio", [&world] {
        Json out;
        const AudioMgr* audio = AudioMgr::TryIns();
        const auto* device = world.FindService<engine::AudioDevice>();
        // Without both the audio manager and the device, the section is returned with no members
        // rather than half filled.
        if (!audio || !device) return out;
        out["soundOn"] = audio->SoundOn();
        out["musicOn"] = audio->MusicOn();
        out["music"] = audio->MusicName();
        out["effectsMuted"] = device->EffectsMuted();
        out["musicMuted"] = device->MusicMuted();
        return out;
    });
    sections.Add("db", [&world] {
        Json out;
        const DBMgr& db = DBMgr::Ins();
        out["isInit"] = db.isInit;
        out["isHaveLeanData"] = db.isHaveLeanData;
        std::string backend = "none";
        // The base type is looked up and its concrete class tested afterwards. A session store
        // reports the name of its own backend, an unrecognised class gives "other", and no store
        // at all leaves "none".
        if (auto* cloud = world.FindService<engine::CloudStore>()) {
            if (auto* session = dynamic_cast<engine::SessionCloudStore*>(cloud)) backend = session->BackendName();
            else if (dynamic_cast<engine::LocalCloudStore*>(cloud)) backend = "local";
            else if (dynamic_cast<engine::RestCloudStore*>(cloud)) backend = "rest";
            else backend = "other";
        }
        out["cloud"] = backend;
        // Tells only whether a key-value store service is registered in the World.
        out["storeOpen"] = world.FindService<engine::KeyValueStore>() != nullptr;
        return out;
    });
}

} // namespace game
