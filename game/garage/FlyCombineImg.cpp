/*
 * Runs one merge flight at a time, from SetFlyId through Update to Finish. SetFlyId notes the
 * target car and its new level, registers the merge with PlayerDate and places the halves; Update
 * draws them together until they nearly touch; Finish hands the level to the car. Forget is the
 * other way out, for a target that is destroyed first. isOpen and carItem are set and cleared
 * together, and the in-flight record follows them.
 */
#include "game/garage/FlyCombineImg.h"

#include "game/data/PlayerDate.h"
#include "game/garage/CarItem.h"
#include "game/garage/MainUI.h"

#include "engine/gui/RectTransform.h"
#include "engine/gui/UiImage.h"
#include "engine/platform/Haptics.h"
#include "engine/world/ComponentRegistry.h"
#include "engine/scene/Node.h"

#include <algorithm>
#include <stdexcept>

namespace game {

void FlyCombineImg::ReadSettings(FlyCombineImg& fly, engine::ComponentEntry& entry)
{
    fly.dis = entry.Get<float>("dis", fly.dis);
    fly.speed = entry.Get<float>("speed", fly.speed);
}

void FlyCombineImg::FindParts()
{
    // leftGoRec doubles as the mark that the parts were found, so later merges skip the search.
    // The child count is checked before it is set.
    if (leftGoRec) return;
    engine::Node& node = GetNode();
    if (node.ChildCount() < 3)
        throw std::runtime_error("FlyCombineImg::SetFlyId(): \"" + node.Name() +
                                 "\" needs the two halves and the hit effect as children 0, 1 and 2");
    leftGoRec = &engine::EnsureRectTransform(*node.Child(0));
    rightGoRec = &engine::EnsureRectTransform(*node.Child(1));
    hitGoRec = &engine::EnsureRectTransform(*node.Child(2));
    leftImg = node.Child(0)->GetComponent<engine::UiImage>();
    rightImg = node.Child(1)->GetComponent<engine::UiImage>();
    hitPartilce = node.Child(2);
}

void FlyCombineImg::SetFlyId(engine::RectTransform& recPosGo, int id, CarItem& item)
{
    // One animation object for every merge: the merge still flying gets its
    // level now rather than losing it to this one.
    if (isOpen) Finish();
    // Comes before any merge state is written, so a missing child throws without leaving a merge
    // half started.
    FindParts();
    carItem = &item;
    carId = id;
    // Until it lands, a save stores the board as it will be then.
    if (PlayerDate::ins) PlayerDate::ins->SetMergeInFlight(PlayerDate::MergeInFlight{item.PosNumber(), id, CarItem::CaulateCarLevel(id)});
    if (const engine::Sprite* icon = MainUI::GetCarImgSprite(id)) {
        if (leftImg) leftImg->SetSprite(icon);
        if (rightImg) rightImg->SetSprite(icon);
    }
    // With dis 2 and the target at x = 5, the halves start at 3 and 7, a gap of 4.
    oriPos = recPosGo.GetNode().Position();
    leftGoRec->GetNode().SetPosition(oriPos - engine::Vec3{dis, 0, 0});
    rightGoRec->GetNode().SetPosition(oriPos + engine::Vec3{dis, 0, 0});
    hitPartilce->SetPosition(oriPos);
    hitPartilce->SetActive(true);
    GetNode().SetActive(true);
    isOpen = true;
}

void FlyCombineImg::Update(float dt)
{
    if (!isOpen) return;
    // At 60 frames a second and speed 12, t is 0.2, so the gap shrinks by a fifth each frame: 4,
    // 3.2, 2.56. The clamp makes a long frame land exactly on the target instead of overshooting.
    const float t = std::clamp(dt * speed, 0.0f, 1.0f);
    engine::Node& left = leftGoRec->GetNode();
    engine::Node& right = rightGoRec->GetNode();
    left.SetPosition(engine::Lerp(left.Position(), oriPos, t));
    right.SetPosition(engine::Lerp(right.Position(), oriPos, t));
    // Interpolation only creeps towards the target, so a small gap has to count as landed.
    if (engine::Distance(left.Position(), right.Position()) < 0.5f) Finish();
}

void FlyCombineImg::Finish()
{
    if (!isOpen) return;
    // Cleared before any other call, so a nested Finish returns at the guard.
    isOpen = false;
    engine::Haptics::Play(engine::HapticPulse::MergeLanded);
    GetNode().SetActive(false);
    CarItem* target = carItem;
    carItem = nullptr;
    // Withdrawn before SetId writes the real slot record, so the two never describe the same merge
    // at once.
    if (PlayerDate::ins) PlayerDate::ins->SetMergeInFlight(std::nullopt);
    if (hitPartilce) hitPartilce->SetActive(false);
    // Adds the new level's weight. For two level 3 cars, ComBineId takes off 2 * 5 and this adds
    // 7.
    if (target) target->SetId(carId);
    if (MainUI* main = MainUI::Opened()) {
        // Runs after SetId, when the slot and score already hold the new level.
        main->ResetBuyOneCarPanel();
        main->ShowPendingNewBestCar();
    }
}

void FlyCombineImg::Forget(const CarItem& item)
{
    // Every destroyed car calls this, including the one dropped in a merge; only the target itself
    // cancels the flight. No level is given here.
    if (carItem != &item) return;
    carItem = nullptr;
    isOpen = false;
    if (PlayerDate::ins) PlayerDate::ins->SetMergeInFlight(std::nullopt);
    if (hitPartilce) hitPartilce->SetActive(false);
    GetNode().SetActive(false);
}

void FlyCombineImg::OnDestroy()
{
    if (isOpen && carItem && PlayerDate::ins) PlayerDate::ins->SetMergeInFlight(std::nullopt);
}

} // namespace game
