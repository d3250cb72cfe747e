/*
 * Sets up a gift box on a slot and turns it into a car when it is tapped. SetId must run first,
 * since it stores the slot and level that AddCar uses and hooks AddCar to the button.
 */
#include "game/garage/GiftItem.h"

#include "game/data/Const.h"
#include "game/data/PlayerDate.h"
#include "game/garage/CarItem.h"
#include "game/garage/MainUI.h"

#include "engine/gui/Button.h"
#include "engine/gui/SpriteStore.h"
#include "engine/gui/UiImage.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/world/World.h"

#include <stdexcept>
#include <string>

namespace game {

void GiftItem::SetId(engine::Node& slot, int carId)
{
    // The children are looked up on the first call only; later calls reuse the pointers.
    if (!giftBtn) {
        engine::Node* btn = GetNode().FindDeep("giftBtn");
        if (!btn) throw std::runtime_error("GiftItem::SetId(): the gift box \"" + GetNode().Name() + "\" has no child \"giftBtn\"");
        giftBtn = btn->GetComponent<engine::Button>();
        giftImg = btn->GetComponent<engine::UiImage>();
        if (!giftBtn || !giftImg)
            throw std::runtime_error("GiftItem::SetId(): \"giftBtn\" of the gift box needs a button and an image");
    }
    if (!PlayerDate::ins) throw std::logic_error("GiftItem::SetId(): the start scene has no PlayerDate");
    const int s = MainUI::PosNumber(slot);
    // Slots count from 1 and records from 0, so "pos7" writes index 6. A slot with another name
    // gives 0 and records nothing.
    if (s >= 1 && s <= PlayerDate::posCount) PlayerDate::ins->PosCarId()[static_cast<std::size_t>(s - 1)] = "0";

    engine::World& world = GetWorld();
    const int k = world.Rng().Range(1, 3);
    const std::string picture = std::string(Const::giftImgPath) + "icon_gift_0" + std::to_string(k);
    giftImg->SetSprite(&engine::SpriteStore::Of(world).Picture(picture));

    posTf = &slot;
    id = carId;
    // Without this, a second SetId would leave two listeners on the button.
    giftBtn->onClick.RemoveAllListeners();
    giftBtn->onClick.AddListener([this] { AddCar(); });
}

CarItem* GiftItem::AddCar()
{
    if (opened) return nullptr;
    // Set before anything else, so that a repeated call ends at the test above.
    opened = true;
    // Gone first, so the slot is free for the car that comes out of it.
    GetScene().Destroy(GetNode());
    MainUI* main = MainUI::Opened();
    if (!main || !posTf) return nullptr;
    CarItem* car = main->AddCar(*posTf, id);
    if (car) car->PlayReveal();
    return car;
}

} // namespace game
