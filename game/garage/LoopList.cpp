#include "game/garage/LoopList.h"

#include "game/data/CfgMgr.h"
#include "game/data/PlayerDate.h"
#include "game/garage/CarChooseUI.h"
#include "game/track/PoolMgr.h"
#include "game/ui/UIMgr.h"

#include "engine/gui/Text.h"
#include "engine/gui/UiImage.h"
#include "engine/scene/Node.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace game {

namespace {

// The car's icon in the car atlas: "icon_" and the car's name, lower-cased.
std::string CarIconName(const std::string& carLevel)
{
    std::string name = "icon_" + CfgMgr::Ins().GetCfg("car_attr")[carLevel]["name"].AsString();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return name;
}

void SetActive(engine::Node* node, bool active)
{
    if (node && node->ActiveSelf() != active) node->SetActive(active);
}

} // namespace

void LoopList::Awake()
{
    carCount = static_cast<int>(CfgMgr::Ins().GetCfg("car_attr").Count());
    Init([this](engine::Node& cell, int c) { Cb(cell, c); }, [this](int c) { intervalCB(c); });
    // A blank cell at each end.
    ShowList(carCount + 2);
}

void LoopList::Cb(engine::Node& cell, int c)
{
    engine::Node* image = cell.Find("image");
    engine::Node* lock = cell.Find("lock");
    engine::Node* card = cell.Find("card");
    // The blank cells at both ends; the last one follows the table's size,
    // so every level can reach the middle whatever the row count.
    const bool blank = c <= 1 || c >= carCount + 2;
    SetActive(image, !blank);
    SetActive(card, !blank);
    if (blank) {
        SetActive(lock, false);
        return;
    }

    const int level = c - 1;
    const std::string carLevel = std::to_string(level);
    if (image)
        if (auto* picture = image->GetComponent<engine::UiImage>())
            picture->SetSprite(PoolMgr::Ins().GetCarImgSprite(CarIconName(carLevel)));
    if (card)
        if (engine::Node* label = card->Find("level"))
            if (auto* text = label->GetComponent<engine::Text>()) text->SetText(carLevel);
    const int unlocked = PlayerDate::ins ? PlayerDate::ins->UnlockCarLevel() : 0;
    SetActive(lock, unlocked < level);
}

void LoopList::CentreLevel(int level)
{
    if (!m_ContentRectTrans || carCount == 0) return;
    level = std::clamp(level, 1, carCount);
    const float step = m_CellObjectWidth + m_Spacing;
    const engine::Vec2 at = m_ContentRectTrans->AnchoredPosition();
    // Cell level + 1 (after the blank one) in the middle of three.
    m_ContentRectTrans->SetAnchoredPosition({-static_cast<float>(level - 1) * step, at.y});
    ScrollRectListener(at);
    UpdateList();
}

void LoopList::intervalCB(int c)
{
    if (!UIMgr::ins) return;
    auto* chooser = UIMgr::ins->GetUI<CarChooseUI>();
    if (!chooser) return;
    // Whatever the drag did, the middle is a real level: 1 .. the last one.
    const int middle = c < 3 ? 2 : c;
    const int level = std::min(middle - 1, carCount);
    chooser->SetCarModelId(level);
}

} // namespace game
