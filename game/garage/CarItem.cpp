#include "game/garage/CarItem.h"

#include "game/data/Const.h"
#include "game/data/FuncExtend.h"
#include "game/data/PlayerDate.h"
#include "game/garage/FlyCombineImg.h"
#include "game/garage/MainUI.h"
#include "game/garage/PopScale.h"
#include "game/ui/AudioMgr.h"
#include "game/ui/UIMgr.h"

#include "engine/gui/RectTransform.h"
#include "engine/gui/Text.h"
#include "engine/gui/UiImage.h"
#include "engine/world/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <stdexcept>

namespace game {
namespace {

PlayerDate& Player()
{
    if (!PlayerDate::ins) throw std::logic_error("CarItem: the start scene has no PlayerDate");
    return *PlayerDate::ins;
}

void AddScore(int delta)
{
    PlayerDate& p = Player();
    p.SetCarAllLevelOld(p.CarAllLevelOld() + delta);
}

// The one merge animation, wherever the garage screen is (open or not).
FlyCombineImg* MergeAnimation()
{
    if (!UIMgr::ins) return nullptr;
    auto* main = UIMgr::ins->LoadedUI<MainUI>();
    return main ? main->flyCombineImg : nullptr;
}

} // namespace

int CarItem::CaulateCarLevel(int level) { return level < 3 ? level : 2 * level - 1; }

void CarItem::ReadSettings(CarItem& item, engine::ComponentEntry& entry)
{
    item.waveTimer = entry.Get<float>("waveTimer", item.waveTimer);
    item.waveSpeed = entry.Get<float>("waveSpeed", item.waveSpeed);
}

void CarItem::Awake()
{
    greyCol = Const::greyCol;
    whiteCol = Const::whiteCol;
    engine::Node& node = GetNode();
    image = node.GetComponent<engine::UiImage>();
    if (engine::Node* tip = node.Find("waveText")) {
        waveText = tip->GetComponent<engine::Text>();
        waveTextTf = &engine::EnsureRectTransform(*tip);
        waveTextOriPos = tip->LocalPosition();
        // The tip floats over the car; a finger must reach the car below it.
        if (waveText) waveText->raycastTarget = false;
    }
    if (node.ChildCount() > 1) {
        ghost = node.Child(1);
        ghostImg = ghost->GetComponent<engine::UiImage>();
        // The drop must see what lies under the finger, not the ghost.
        if (ghostImg) ghostImg->raycastTarget = false;
        ghost->SetActive(false);
    }
}

void CarItem::SetId(int newId)
{
    PlayerDate& p = Player();
    const int s = PosNumber();
    if (s >= 1 && s <= PlayerDate::posCount) p.PosCarId()[static_cast<std::size_t>(s - 1)] = std::to_string(newId);
    id = newId;
    AddScore(CaulateCarLevel(newId));
    if (engine::Node* slot = GetNode().Parent()) {
        ShowLabel(*slot, true);
        if (engine::Text* label = MainUI::PosLabelText(*slot)) label->SetText(std::to_string(newId));
    }
    // A level the atlas has no icon for keeps the template's plain car.
    if (const engine::Sprite* icon = GetCarImgSprite()) {
        if (image) image->SetSprite(icon);
        if (ghostImg) ghostImg->SetSprite(icon);
    }
}

void CarItem::ShowLabel(engine::Node& slot, bool show)
{
    if (engine::Node* label = MainUI::PosLabel(slot)) label->SetActive(show);
}

void CarItem::ShowWaveTip(engine::Decimal num)
{
    if (!waveText || !waveTextTf) return;
    waveTextTf->GetNode().SetLocalPosition(waveTextOriPos);
    const int r = Player().GetTimeItemRate();
    std::string text = "+" + FuncExtend::GetFormatCoin(num, 0);
    if (r > 1) text += "x" + std::to_string(r);
    waveText->SetText(text);
    waveTimeCount = 0;
    isWave = true;
}

void CarItem::PlayReveal()
{
    revealFor = 0;
    GetNode().SetLocalScale(engine::Vec3::One() * PopScale(0, revealSeconds));
}

void CarItem::Update(float dt)
{
    if (revealFor >= 0) {
        revealFor += dt;
        GetNode().SetLocalScale(engine::Vec3::One() * PopScale(revealFor, revealSeconds));
        if (revealFor >= revealSeconds) revealFor = -1;
    }
    if (!isWave || !waveTextTf) return;
    waveTimeCount += dt;
    if (waveTimeCount > waveTimer) {
        isWave = false;
        waveTimeCount = 0;
        if (waveText) waveText->SetText("");
        return;
    }
    engine::Node& tip = waveTextTf->GetNode();
    engine::Vec3 p = tip.Position();
    p.y += dt * waveSpeed;
    tip.SetPosition(p);
}

void CarItem::ChangeGrey(bool b)
{
    if (image) image->color = b ? greyCol : whiteCol;
}

std::string CarItem::GetPosIndex() const
{
    const engine::Node* slot = GetNode().Parent();
    if (!slot || !slot->Name().starts_with("pos")) return {};
    return slot->Name().substr(3);
}

int CarItem::PosNumber() const
{
    const engine::Node* slot = GetNode().Parent();
    return slot ? MainUI::PosNumber(*slot) : 0;
}

const engine::Sprite* CarItem::GetCarImgSprite() const { return MainUI::GetCarImgSprite(id); }

void CarItem::OnBeginDrag(engine::PointerEventData& /*data*/)
{
    ChangeGrey(true);
    // The slot draws last, so the ghost passes over the other slots.
    if (engine::Node* slot = GetNode().Parent()) slot->SetAsLastSibling();
    if (ghost) ghost->SetActive(true);
}

void CarItem::OnDrag(engine::PointerEventData& data)
{
    if (!ghost) return;
    engine::Vec3 world;
    if (engine::EnsureRectTransform(*ghost).ScreenPointToWorldPoint(data.position, world)) ghost->SetPosition(world);
}

void CarItem::OnEndDrag(engine::PointerEventData& data)
{
    ChangeGrey(false);
    if (ghost) {
        ghost->SetLocalPosition({0, 0, 0});
        ghost->SetActive(false);
    }
    engine::Node* target = data.pointerCurrentRaycast.Get();
    if (!target || target->IsDestroyed() || GetNode().IsDestroyed()) return;

    // A car still waiting for the level of a merge takes it before it is
    // moved, scrapped or merged again, so no merge loses its result and the
    // score stays exact.
    const auto settle = [this](const CarItem* other) {
        if (FlyCombineImg* fly = MergeAnimation())
            if (fly->isOpen && (fly->carItem == this || (other && fly->carItem == other))) fly->Finish();
    };

    const std::string& name = target->Name();
    if (name == "CarItem") {
        CarItem* other = target->GetComponent<CarItem>();
        if (!other || other == this) return;
        settle(other);
        if (other->id != id) return;
        if (id >= Const::carLevelMax) {
            if (UIMgr::ins) UIMgr::ins->ShowTips("Car level is full");
            return;
        }
        other->ComBineId(id);
        RemoveCar();
    } else if (name.starts_with("pos")) {
        settle(nullptr);
        ChangePos(*target);
    } else if (name.starts_with("gcBtn")) {
        settle(nullptr);
        AddScore(-CaulateCarLevel(id));
        RemoveCar();
    }
}

void CarItem::ComBineId(int droppedId)
{
    PlayerDate& p = Player();
    const int next = id + 1;
    const bool newBest = p.UnlockCarLevel() < next;
    if (newBest) {
        AudioMgr::Ins().PlayOnce("levelUp");
        p.SetUnlockCarLevel(next);
        MainUI::SelectCarModel(std::to_string(next));
    } else {
        AudioMgr::Ins().PlayOnce("Merge");
    }
    if (MainUI* main = MainUI::Opened()) {
        main->SetFlyImgId(engine::EnsureRectTransform(GetNode()), next, *this);
        if (newBest) main->ShowNewBestCar(next);
    } else {
        // No animation to wait for: the level is taken at once.
        SetId(next);
    }
    // Both merged cars leave the score; the new level's weight comes with
    // its SetId when the animation ends.
    AddScore(-2 * CaulateCarLevel(droppedId));
}

void CarItem::ChangePos(engine::Node& slot)
{
    engine::Node* old = GetNode().Parent();
    if (&slot == old || !MainUI::IsPosEmpty(slot)) return;
    PlayerDate& p = Player();
    const int s = PosNumber();
    if (s >= 1 && s <= PlayerDate::posCount) p.PosCarId()[static_cast<std::size_t>(s - 1)].clear();
    if (old) ShowLabel(*old, false);
    GetNode().SetParent(&slot);
    GetNode().SetAsFirstSibling();
    AddScore(-CaulateCarLevel(id));
    SetId(id);
}

void CarItem::RemoveCar()
{
    const int s = PosNumber();
    if (s >= 1 && s <= PlayerDate::posCount) Player().PosCarId()[static_cast<std::size_t>(s - 1)].clear();
    GetScene().Destroy(GetNode());
    // The score changed while the car still stood; the income label follows
    // the board without it.
    if (MainUI* main = MainUI::Opened()) main->ResetPerGoldText();
}

void CarItem::OnDestroy()
{
    if (FlyCombineImg* fly = MergeAnimation()) fly->Forget(*this);
    engine::Node* slot = GetNode().Parent();
    // A car placed on the slot in the same frame keeps its label.
    if (slot && !slot->IsDestroyed() && MainUI::IsPosEmpty(*slot)) ShowLabel(*slot, false);
}

} // namespace game
