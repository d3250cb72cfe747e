#include "game/garage/CarModelMgr.h"

#include "game/data/CfgMgr.h"
#include "game/data/FuncExtend.h"
#include "game/data/PlayerDate.h"
#include "game/ui/UIMgr.h"

#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/world/ComponentRegistry.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/world/TemplateStore.h"
#include "engine/world/World.h"

#include <stdexcept>
#include <vector>

namespace game {

namespace {

constexpr int kModelLayer = engine::Layers::NameToLayer("CarModel");
static_assert(kModelLayer == engine::Layers::CarModel);

} // namespace

void CarModelMgr::ReadSettings(CarModelMgr& mgr, engine::ComponentEntry& entry)
{
    mgr.rotateSpeed = entry.Get<float>("rotateSpeed", mgr.rotateSpeed);
    CarModelMgr* target = &mgr;
    entry.NodeRef("modelCamera", [target](engine::Node& node) {
        auto* cam = node.GetComponent<engine::Camera>();
        if (!cam) throw std::invalid_argument("node \"" + node.Name() + "\" has no Camera");
        target->modelCamera = cam;
    }, false);
}

void CarModelMgr::Awake()
{
    ins = this;
    isRotate = true;
}

void CarModelMgr::OnDestroy()
{
    if (ins == this) ins = nullptr;
}

const engine::Image* CarModelMgr::ModelPicture() const { return modelCamera ? modelCamera->targetTexture : nullptr; }

void CarModelMgr::SetCarModel(const std::string& id)
{
    if (car) {
        // Hidden at once: the destruction itself waits for the frame's end.
        car->SetActive(false);
        GetScene().Destroy(*car);
        car = nullptr;
    }
    const std::string level = id == "0" ? "1" : id;
    if (!PlayerDate::ins) throw std::logic_error("CarModelMgr::SetCarModel(): there is no PlayerDate");
    PlayerDate::ins->SetCarModelId(level);
    engine::Node& model = LoadCar(level);
    car = &model;

    // The garage model is not simulated. A disabled body leaves the physics
    // world now; removing it only happens at the frame's end.
    std::vector<engine::RigidBody*> bodies;
    model.GetComponentsInChildren(bodies, true);
    for (engine::RigidBody* body : bodies) {
        body->SetEnabled(false);
        body->Destroy();
    }
    FuncExtend::ChangeLayer(model, kModelLayer);
}

engine::Node& CarModelMgr::LoadCar(const std::string& carLevel)
{
    const std::string name = CfgMgr::Ins().GetCfg("car_attr")[carLevel]["name"].AsString();
    auto& templates = GetWorld().GetService<engine::TemplateStore>();
    engine::Node& model = templates.Instantiate(carPrePath + name, &GetNode());
    model.SetName(engine::TemplateStore::WithoutCloneSuffix(model.Name()));
    return model;
}

void CarModelMgr::Update(float dt)
{
    // The picture is only on screen in the garage; the camera's node goes
    // dark with everything on it (the stand's light too) the rest of the time.
    if (modelCamera) {
        const bool garage = UIMgr::ins && UIMgr::ins->GetUI(UIType::MainUI);
        engine::Node& eye = modelCamera->GetNode();
        if (eye.ActiveSelf() != garage) eye.SetActive(garage);
    }
    if (!isRotate) return;
    engine::Node& stand = GetNode();
    stand.SetLocalRotation(stand.LocalRotation() * engine::Quat::AngleAxis(rotateSpeed * dt, engine::Vec3::Up()));
}

} // namespace game
