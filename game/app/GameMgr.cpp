#include "game/app/GameMgr.h"

#include "game/data/CfgMgr.h"
#include "game/data/PlayerDate.h"
#include "game/driving/CameraController.h"
#include "game/driving/Player.h"
#include "game/garage/CarModelMgr.h"
#include "game/race_ui/GameUI.h"
#include "game/track/RoadMgr2.h"
#include "game/track/StageRows.h"
#include "game/ui/UIMgr.h"

#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/world/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/world/TemplateStore.h"
#include "engine/world/World.h"


#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string_view>

namespace game {

namespace {

constexpr std::string_view kShadowCasterPath = "Prefab/CharacterShadowCaster";
constexpr std::string_view kShadowCasterName = "CharacterShadowCaster(Clone)";

// The templates of the World the node is in.
engine::TemplateStore& Templates(const engine::Node& in) { return in.GetScene().GetWorld().GetService<engine::TemplateStore>(); }

// First node with this name among the active ones of the subtree.
engine::Node* FindActive(engine::Node& node, std::string_view name)
{
    if (!node.ActiveInHierarchy()) return nullptr;
    if (node.Name() == name) return &node;
    for (std::size_t i = 0; i < node.ChildCount(); ++i)
        if (engine::Node* found = FindActive(*node.Child(i), name)) return found;
    return nullptr;
}

engine::Node* FindActiveInScene(engine::Scene& scene, std::string_view name)
{
    for (std::size_t i = 0; i < scene.RootCount(); ++i)
        if (engine::Node* found = FindActive(*scene.Root(i), name)) return found;
    return nullptr;
}

// One copy of an effect template under an anchor of the car, named as the
// car controller looks it up.
engine::Node& AddEffect(const std::string& path, engine::Node& anchor, const char* name)
{
    engine::Node& effect = Templates(anchor).Instantiate(path, &anchor);
    effect.SetName(name);
    return effect;
}

// The garage's turning car model rests while a race runs.
void SetRotating(bool rotate)
{
    if (CarModelMgr::ins) CarModelMgr::ins->isRotate = rotate;
}

} // namespace

void GameMgr::ReadSettings(GameMgr& mgr, engine::ComponentEntry& entry)
{
    GameMgr* target = &mgr;
    entry.NodeRef("roads", [target](engine::Node& node) { target->roads = &node; }, false);
    entry.NodeRef("playerCam", [target](engine::Node& node) { target->playerCam = &node; }, false);
    mgr.startPos = entry.Get<engine::Vec3>("startPos", mgr.startPos);
    mgr.startRot = entry.Get<engine::Vec3>("startRot", mgr.startRot);
    mgr.startScale = entry.Get<engine::Vec3>("startScale", mgr.startScale);
}

void GameMgr::StartGame(const std::string& carLevel)
{
    if (!roads || !playerCam) throw std::logic_error("GameMgr::StartGame(): the start scene gave no roads or playerCam");
    if (!UIMgr::ins) throw std::logic_error("GameMgr::StartGame(): the start scene has no UIMgr");

    // Stages past the table race its later rows again in turn; the stored
    // number goes on.
    const int n = static_cast<int>(CfgMgr::Ins().GetCfg("road_new").Count());
    const int id = StageRow(PlayerDate::ins->RoadId(), n);

    playerCam->SetActive(true);
    roads->SetActive(true);
    try {
        RoadMgr2& track = RoadMgr2::Ins();
        track.trackRoot = roads;
        track.CreateRoad(id);

        // A cached car that no longer exists is loaded again.
        engine::Node* car = nullptr;
        if (auto it = carList.find(carLevel); it != carList.end()) car = it->second.Get();
        if (car && !car->IsDestroyed()) car->SetActive(true);
        else car = &LoadCar(carLevel);
        carPlayer = car;

        car->SetPosition(startPos);
        car->SetEulerAngles(startRot);
        car->SetLocalScale(startScale);
        SetCarLayer(*car);
        LoadShadowProjector(*car);
        if (CameraController::ins) CameraController::ins->SetPlayer(*car);
        else engine::log::Error("GameMgr::StartGame(): the start scene has no CameraController; the camera stays put");

        player = car->GetComponent<Player>();
        if (!player) player = &car->AddComponent<Player>();
    } catch (...) {
        // Leave the garage as it was: no half-built track under an open garage.
        RoadMgr2::Ins().ClearFloor();
        if (carPlayer) carPlayer->SetActive(false);
        roads->SetActive(false);
        playerCam->SetActive(false);
        throw;
    }

    UIMgr::ins->OpenUI(UIType::GameUI);
    player->Init(carLevel);
    CloseLoading();
    UIMgr::ins->CloseUI(UIType::LoadingUI);
    SetRotating(false);
    isRevive = false;
    UIMgr::ins->CloseUI(UIType::MainUI);
}

engine::Node& GameMgr::LoadCar(const std::string& carLevel)
{
    const std::string name = CfgMgr::Ins().GetCfg("car_attr")[carLevel]["name"].AsString();
    const std::string path = carPrePath + name;
    engine::Node& car = Templates(GetNode()).Instantiate(path, roads.Get());
    car.SetName(engine::TemplateStore::WithoutCloneSuffix(car.Name()));
    try {
        if (car.ChildCount() < 4)
            throw std::runtime_error("GameMgr::LoadCar(): car template \"" + path +
                                     "\" needs its effect anchors as children 3 and 4, it has " +
                                     std::to_string(car.ChildCount()) + " children");
        engine::Node& a = *car.Child(2);
        engine::Node& b = *car.Child(3);

        const std::string danqi = particlePrePath + "danqi";
        AddEffect(danqi, a, "danqi").SetLocalRotation(a.LocalRotation());
        AddEffect(danqi, b, "danqi").SetLocalRotation(b.LocalRotation());
        const std::string tail = particlePrePath + "tail";
        AddEffect(tail, a, "tail");
        AddEffect(tail, b, "tail");
    } catch (...) {
        // A car without its effects is not cached: the next race tries again.
        car.SetActive(false);
        car.GetScene().Destroy(car);
        throw;
    }
    carList[carLevel] = &car;
    return car;
}

void GameMgr::SetCarLayer(engine::Node& car)
{
    if (!car.ActiveInHierarchy()) return;
    car.SetLayer(carLayer);
    for (std::size_t i = 0; i < car.ChildCount(); ++i) SetCarLayer(*car.Child(i));
}

void GameMgr::LoadShadowProjector(engine::Node& root)
{
    if (FindActiveInScene(root.GetScene(), kShadowCasterName)) return;
    try {
        engine::Node& caster = Templates(root).Instantiate(kShadowCasterPath, &root);
        caster.SetLocalPosition({0, 0, 0});
        caster.SetLocalRotation(engine::Quat::Identity());
    } catch (const std::exception& e) {
        // The shadow is decoration: the race goes on without it.
        engine::log::Error("GameMgr::LoadShadowProjector(): {}", e.what());
    }
}

void GameMgr::CloseLoading()
{
    if (auto* hud = UIMgr::ins->GetUI<GameUI>()) hud->OpenCountDown(true);
}

void GameMgr::StarPlay()
{
    isPlay = true;
    if (player) player->StartPlay();
}

void GameMgr::ReGame()
{
    isRevive = true;
    isPlay = true;
    if (!UIMgr::ins || !UIMgr::ins->GetUI(UIType::GameUI)) return;
    // Shown again (banner included), then counted down without clearing the progress.
    UIMgr::ins->OpenUI(UIType::GameUI);
    if (auto* hud = UIMgr::ins->GetUI<GameUI>()) hud->OpenCountDown(false);
}

void GameMgr::CloseGame()
{
    if (CameraController::ins) CameraController::ins->isShow = false;
    if (player) {
        player->CorrectRotationY();
        player->Clear(true);
    }
    if (roads) roads->SetActive(false);
    if (carPlayer) carPlayer->SetActive(false);
    // A result still on its way (the win's delayed screen) must not open
    // over the garage.
    if (player) GetWorld().GetScheduler().CancelInvoke(player, "ShowResuletSucceed");
    if (PlayerDate::ins) PlayerDate::ins->PayWinAwardDue();
    if (UIMgr::ins) {
        // Every screen a race can leave open goes with it, whichever of them
        // asked for the teardown: a revive offer left behind would time out
        // into a result over the garage, and its video would revive a race
        // that no longer exists.
        for (UIType tp : {UIType::ReviveUI, UIType::BoxRewardUI, UIType::ResultUI, UIType::PauseUI, UIType::LevelUI,
                          UIType::GameUI})
            UIMgr::ins->CloseUI(tp);
        UIMgr::ins->OpenUI(UIType::MainUI);
    }
    RoadMgr2::Ins().ClearFloor();
    SetRotating(true);
    isRevive = false;
    isPlay = false;
    // A video asked for by a race screen pays nothing once the race is gone.
    admobIndex = 0;
}

} // namespace game
