#pragma once
// The merge animation, on the garage screen's child "flyCombineImg": two
// pictures of the new car fly together onto the car that was dropped on,
// a star flashes there, and then that car becomes the new level. One object
// serves every merge; it is active only while a merge runs.
//
// Children: 0 and 1 the two halves, 2 the hit effect.

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/NodeHandle.h"

namespace engine {
class ComponentEntry;
class Node;
class RectTransform;
class UiImage;
} // namespace engine

namespace game {

class CarItem;

class FlyCombineImg : public engine::Component {
public:
    // Start offset of each half from the target, world units.
    float dis = 2;
    // Interpolation rate per second.
    float speed = 12;
    bool isOpen = false;
    // World position of the target car.
    engine::Vec3 oriPos;
    // The car that receives the new level, and that level.
    CarItem* carItem = nullptr;
    int carId = 0;
    engine::RectTransform* leftGoRec = nullptr;
    engine::RectTransform* rightGoRec = nullptr;
    engine::RectTransform* hitGoRec = nullptr;
    engine::UiImage* leftImg = nullptr;
    engine::UiImage* rightImg = nullptr;
    engine::NodeHandle hitPartilce;

    // Starts the animation onto the car at recPosGo, which becomes level id.
    // A merge still running is completed first: one object, but every merge
    // gets its level.
    void SetFlyId(engine::RectTransform& recPosGo, int id, CarItem& item);
    // Completes a running merge at once (the target takes its new level).
    void Finish();
    // The target is going away without its new level (the board is torn down).
    void Forget(const CarItem& item);

    // Template properties: "dis", "speed".
    static void ReadSettings(FlyCombineImg& fly, engine::ComponentEntry& entry);

protected:
    void Update(float dt) override;
    void OnDestroy() override;

private:
    void FindParts();
};

} // namespace game
