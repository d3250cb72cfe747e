#pragma once
// The selected car turning on its stand behind the garage board. The model
// sits on the "CarModel" layer, which only the stand's own camera draws. That
// camera renders into a picture (ModelPicture) that the garage screen shows
// through a UI image between its background and its board: the UI is drawn
// over every camera, so a model drawn straight to the screen would vanish
// under the garage's background. The camera's node is active only while the
// garage screen is open, so a race pays nothing for it; a light for the model
// can sit on that node too.
//
// Template entry (every property optional):
//   { "type": "CarModelMgr", "rotateSpeed": 10, "modelCamera": "/CarModel/camera" }
// modelCamera names a node of the same instance carrying the Camera; it
// belongs beside the stand, not on it, or it would turn with the car.

#include "engine/scene/Component.h"
#include "engine/scene/NodeHandle.h"

#include <string>

namespace engine {
class Camera;
class ComponentEntry;
class Node;
struct Image;
} // namespace engine

namespace game {

class CarModelMgr : public engine::Component {
public:
    static inline CarModelMgr* ins = nullptr;

    // Degrees per second of game time.
    float rotateSpeed = 10;
    // The model shown, a child of the stand; null before the first SetCarModel.
    engine::NodeHandle car;
    std::string carPrePath = "Prefab/Cars/";
    // The stand turns; true from the moment it first becomes active. The race
    // controller clears it for a race and sets it again afterwards.
    bool isRotate = false;

    bool IsRotate() const { return isRotate; }
    void SetIsRotate(bool value) { isRotate = value; }

    // The camera that draws the model; null: nothing draws it.
    engine::Camera* modelCamera = nullptr;

    // Shows car level id ("0" means 1) on the stand and makes it the race car
    // (PlayerDate::CarModelId). Throws when car_attr has no such row or its
    // model template is missing; the previous model is gone by then, the
    // stored choice already made.
    void SetCarModel(const std::string& id);
    // A new model of this car level under the stand, named after its template
    // and keeping the template's local placement.
    engine::Node& LoadCar(const std::string& carLevel);

    // The picture the stand's camera draws into; null when there is no such
    // camera or it draws to the screen.
    const engine::Image* ModelPicture() const;

    static void ReadSettings(CarModelMgr& mgr, engine::ComponentEntry& entry);

protected:
    void Awake() override;
    void Update(float dt) override;
    void OnDestroy() override;
};

} // namespace game
