#pragma once
// One car on the garage board. It stands as the first child of its slot
// ("pos" + number) and is moved by dragging: dropped on a car of the same
// level the two merge into the next level, dropped on an empty slot it moves
// there, dropped on the bin it is scrapped. The car keeps its slot record in
// PlayerDate::PosCarId and its share of the car-level score exact: it adds
// its weight when it takes a slot and removes it when it leaves one.
//
// Children of the car object: 0 the income tip "waveText", 1 the drag ghost
// (a second picture of the car that follows the finger; not a pointer
// target, so the drop sees what lies under it).

#include "engine/core/Decimal.h"
#include "engine/core/Math.h"
#include "engine/gui/PointerHandlers.h"
#include "engine/scene/Component.h"
#include "engine/scene/NodeHandle.h"

#include <string>

namespace engine {
class ComponentEntry;
class Node;
class RectTransform;
class Text;
class UiImage;
struct Sprite;
} // namespace engine

namespace game {

class CarItem : public engine::Component,
                public engine::BeginDragHandler,
                public engine::DragHandler,
                public engine::EndDragHandler {
public:
    int id = 0;
    engine::Color greyCol;
    engine::Color whiteCol;
    engine::RectTransform* waveTextTf = nullptr;
    engine::Text* waveText = nullptr;
    engine::Vec3 waveTextOriPos;
    bool isWave = false;
    float waveTimer = 0.7f;
    float waveTimeCount = 0;
    // World units per second.
    float waveSpeed = 0.3f;

    // Score weight of one car of this level: 1, 2, 5, 7, 9, ... 59.
    static int CaulateCarLevel(int level);

    // Makes this a car of level id on its current slot: records it, adds its
    // weight to the score, shows the slot's level label and the icon.
    void SetId(int id);
    // The rising "+gold" tip for one income tick of num gold (the boost
    // factor is appended here).
    void ShowWaveTip(engine::Decimal num);
    // Called on the car that was dropped on; id is the dropped car's level.
    void ComBineId(int id);
    // Moves the car to an empty slot; does nothing when the slot holds a car
    // or a gift box already.
    void ChangePos(engine::Node& slot);
    void ChangeGrey(bool b);
    // Pops the car into view, as when it comes out of a gift box.
    void PlayReveal();
    bool Revealing() const { return revealFor >= 0; }
    // Seconds the pop lasts.
    float revealSeconds = 0.4f;
    // Slot number as text ("3" for "pos3"); empty when not on a slot.
    std::string GetPosIndex() const;
    int PosNumber() const;
    const engine::Sprite* GetCarImgSprite() const;

    void OnBeginDrag(engine::PointerEventData& data) override;
    void OnDrag(engine::PointerEventData& data) override;
    void OnEndDrag(engine::PointerEventData& data) override;

    // Template properties: "waveTimer", "waveSpeed".
    static void ReadSettings(CarItem& item, engine::ComponentEntry& entry);

protected:
    void Awake() override;
    void Update(float dt) override;
    void OnDestroy() override;

private:
    // Takes the car off the board: clears its record and destroys it (its
    // weight is the caller's business).
    void RemoveCar();
    void ShowLabel(engine::Node& slot, bool show);

    engine::UiImage* image = nullptr;
    engine::NodeHandle ghost;
    engine::UiImage* ghostImg = nullptr;
    // Seconds into the reveal pop; negative when none runs.
    float revealFor = -1;
};

} // namespace game
