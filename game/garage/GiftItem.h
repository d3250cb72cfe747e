#pragma once
// A gift box on a garage slot, the slot's last child. It holds a car of a
// level chosen when it appeared; a tap on "giftBtn" opens it into that car
// on the same slot. A gift box is recorded as "0" in PlayerDate::PosCarId
// and is not brought back after a restart.

#include "engine/scene/Component.h"
#include "engine/scene/NodeHandle.h"

namespace engine {
class Button;
class Node;
class UiImage;
} // namespace engine

namespace game {

class CarItem;

class GiftItem : public engine::Component {
public:
    // The slot it stands on.
    engine::NodeHandle posTf;
    // Level of the car inside.
    int id = 0;
    engine::Button* giftBtn = nullptr;
    engine::UiImage* giftImg = nullptr;

    void SetId(engine::Node& slot, int id);
    // Opens the box: a car of level id on the slot, the box gone. A second
    // tap before the box is gone opens nothing.
    CarItem* AddCar();
    bool Opened() const { return opened; }

private:
    bool opened = false;
};

} // namespace game
