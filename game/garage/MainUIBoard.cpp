// The garage screen's board: slots, cars, gift boxes, the shop and income.

#include "game/garage/MainUI.h"

#include "game/ads/FreeCoinsRule.h"

#include "game/data/CfgMgr.h"
#include "game/data/FuncExtend.h"
#include "game/data/PlayerDate.h"
#include "game/garage/CarItem.h"
#include "game/garage/CarModelMgr.h"
#include "game/garage/FlyCombineImg.h"
#include "game/garage/GiftItem.h"
#include "game/track/PoolMgr.h"
#include "game/ui/AudioMgr.h"
#include "game/ui/UIMgr.h"

#include "engine/core/Log.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/SpriteStore.h"
#include "engine/gui/Text.h"
#include "engine/gui/UiImage.h"
#include "engine/resources/ResourceStore.h"
#include "engine/scene/Node.h"
#include "engine/world/TemplateStore.h"
#include "engine/world/World.h"


#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

namespace game {
namespace {

// Throws instead of returning null, so callers can use the result directly. Methods that must also
// work without saved data test PlayerDate::ins themselves, as ResetPerGoldText() does.
PlayerDate& Player()
{
    if (!PlayerDate::ins) throw std::logic_error("MainUI: the start scene has no PlayerDate");
    return *PlayerDate::ins;
}

// A slot number or car level written as decimal text; 0 for anything else.
int ParseNumber(std::string_view text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    // The whole text must be digits with at most a leading minus: "12" gives 12, while "12x" and "
    // 12" give 0, as does a number too large for an int. "-3" does come back as -3, so callers
    // still check the range.
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && ptr == end ? value : 0;
}

// The row count doubles as the highest car level, which holds as long as the table's keys run from
// 1 upwards without gaps.
int CarLevelCount() { return static_cast<int>(CfgMgr::Ins().GetCfg("car_attr").Count()); }

constexpr std::string_view kUiAtlas = "Texture/Atlas/UI";
// The buy button and its car while the offer cannot be paid.
constexpr engine::Color kUnaffordableTint{0.72f, 0.72f, 0.72f, 1};

// The templates of the World the node is in.
engine::TemplateStore& Templates(const engine::Node& in) { return in.GetScene().GetWorld().GetService<engine::TemplateStore>(); }

} // namespace

// --- slots ------------------------------------------------------------------------------------

engine::Node* MainUI::PosNode(int s) const
{
    // Slots count from 1 and the array from 0. The 0 that ParseNumber() gives for bad text falls
    // outside the range and yields null here, so callers need one test for both cases.
    return s >= 1 && s <= posCount ? posNodes[static_cast<std::size_t>(s - 1)].Get() : nullptr;
}

// The reverse of PosNode(): "pos7" gives 7, while "pos", "pos7b" and numbers beyond posCount give
// 0.
int MainUI::PosNumber(const engine::Node& slot)
{
    const std::string& name = slot.Name();
    if (!name.starts_with("pos")) return 0;
    const int s = ParseNumber(std::string_view(name).substr(3));
    return s >= 1 && s <= posCount ? s : 0;
}

// The level tag is a child of the slot too, so children are judged by their component and not by
// their number. One already marked destroyed no longer counts, which frees the slot even while
// that node is still in the child list.
bool MainUI::IsPosEmpty(const engine::Node& slot)
{
    for (std::size_t i = 0; i < slot.ChildCount(); ++i) {
        const engine::Node* child = slot.Child(i);
        if (child->IsDestroyed()) continue;
        if (child->GetComponent<CarItem>() || child->GetComponent<GiftItem>()) return false;
    }
    return true;
}

engine::Node* MainUI::PosLabel(const engine::Node& slot) { return slot.Find("levelTag"); }

engine::Text* MainUI::PosLabelText(const engine::Node& slot)
{
    // The text sits on the label's first child, not on the label itself, so a label without
    // children has none to give.
    engine::Node* label = PosLabel(slot);
    if (!label || label->ChildCount() == 0) return nullptr;
    return label->Child(0)->GetComponent<engine::Text>();
}

// Walks the slot numbers rather than the saved list, so carPosList comes out ascending and without
// duplicates whatever order the saved texts are in. Texts that are no number parse to 0 and match
// no slot.
void MainUI::UpdateUnlockCarPos()
{
    const std::vector<std::string>& unlocked = Player().CarUnlockPos();
    carPosList.clear();
    for (int s = 1; s <= posCount; ++s) {
        const bool open = std::any_of(unlocked.begin(), unlocked.end(),
                                      [s](const std::string& text) { return ParseNumber(text) == s; });
        if (open) carPosList.push_back(s);
        if (engine::Node* slot = PosNode(s)) slot->SetActive(open);
    }
    ResetCarPosByNum(carPosList);
}

// Spreads the open slots over the panel in rows of up to four. The work is done when the number of
// open slots differs from the last call; a list of the same length returns at once.
void MainUI::ResetCarPosByNum(const std::vector<int>& nums)
{
    if (static_cast<int>(nums.size()) == nowUnlockCarPosNum) return;
    nowUnlockCarPosNum = static_cast<int>(nums.size());

    // Slots 1 to 4 are row 1, 5 to 8 row 2 and 9 to 12 row 3. The arrays below are indexed by row
    // with element 0 unused, so posCount must stay at 12 or less unless they grow with it.
    const auto row = [](int s) { return (s - 1) / 4 + 1; };
    int count[4] = {0, 0, 0, 0};
    int rows = 0;
    for (int s : nums) {
        if (s < 1 || s > posCount) continue;
        ++count[row(s)];
        rows = std::max(rows, row(s));
    }
    engine::Node* first = PosNode(1);
    if (rows == 0 || !first || !first->Parent()) return;
    const engine::Vec2 size = engine::EnsureRectTransform(*first->Parent()).Size();
    const float w = size.x, h = size.y;

    int k[4] = {0, 0, 0, 0};
    for (int s : nums) {
        if (s < 1 || s > posCount) continue;
        const int r = row(s);
        const int kth = ++k[r];
        // Spaces the slots of a row evenly around 0 over 1.2 times the panel's width. With w =
        // 1000 and three slots the step is 1200 / 4 = 300, giving x = -300, 0 and 300; a single
        // slot lands on 0.
        const float x = (1.2f * w / static_cast<float>(count[r] + 1)) * static_cast<float>(kth) - 0.6f * w;
        // The same spacing for rows, over 1.25 times the height: h = 800 and three rows give a
        // step of 250 and y = -250, 0 and 250, row 1 having the smallest y.
        const float y = static_cast<float>(r) * (1.25f * h / static_cast<float>(rows + 1)) - 0.625f * h;
        PosNode(s)->SetLocalPosition({x, y, 0});
    }
}

// Puts the saved cars back into their open slots. If not one car could be placed, as on an empty
// record, the board starts with a level 1 car in slots 1 and 2.
void MainUI::RestoreBoard()
{
    PlayerDate& p = Player();
    bool placed = false;
    // By index: every car raises the score, which may open slots and so
    // lengthen the list while it is walked.
    for (std::size_t i = 0; i < p.CarUnlockPos().size(); ++i) {
        const int s = ParseNumber(p.CarUnlockPos()[i]);
        engine::Node* slot = PosNode(s);
        if (!slot) continue;
        // Records are indexed by slot number less one, not by the position in the unlock list, so
        // the two lists must not be walked with the same index.
        std::string& record = p.PosCarId()[static_cast<std::size_t>(s - 1)];
        // Both an empty record and "0" parse to 0, so the text itself is compared below to tell a
        // gift box from an empty slot.
        const int level = ParseNumber(record);
        if (level > 0) {
            if (AddCar(*slot, level)) placed = true;
        } else if (record == "0") {
            // Gift boxes do not come back; the record follows the empty slot.
            record.clear();
        }
    }
    if (!placed) {
        if (engine::Node* slot = PosNode(1)) AddCar(*slot, 1);
        if (engine::Node* slot = PosNode(2)) AddCar(*slot, 1);
    }
}

void MainUI::SelectCarModel(const std::string& id)
{
    // With a model stand the id goes to the stand alone; PlayerDate is written directly in the
    // other case.
    if (CarModelMgr::ins) {
        CarModelMgr::ins->SetCarModel(id);
        return;
    }
    // Without the model stand the selection is still the race car.
    if (PlayerDate::ins) PlayerDate::ins->SetCarModelId(id);
}

void MainUI::ShowCarModelPicture()
{
    if (!carModelImg) return;
    const engine::Image* picture = nullptr;
    if (CarModelMgr::ins) picture = CarModelMgr::ins->ModelPicture();
    // Compares the image behind the current sprite first, so repeated calls with the same picture
    // do not set the texture again.
    if (carModelImg->GetSprite() == nullptr || carModelImg->GetSprite()->image != picture) carModelImg->SetTexture(picture);
    carModelImg->GetNode().SetActive(picture != nullptr);
}

// Fills a slot with one car of level `id`. A taken slot is left as it is and null is returned, so
// a caller that needs the car must test the result.
CarItem* MainUI::AddCar(engine::Node& slot, int id)
{
    if (!IsPosEmpty(slot)) {
        engine::log::Warn("MainUI::AddCar(): slot \"{}\" already holds a car or a gift box; the car of level {} is not put there",
                          slot.Name(), id);
        return nullptr;
    }
    engine::Node& car = Templates(slot).Instantiate(uiLoadPath + "CarItem", &slot);
    // The car goes by the template's plain name, without the suffix that instantiating adds.
    car.SetName(engine::TemplateStore::WithoutCloneSuffix(car.Name()));
    CarItem& item = FuncExtend::AddMissingComponent<CarItem>(car);
    // First among the slot's children, so the level tag is drawn over the car and not hidden by
    // it.
    car.SetAsFirstSibling();
    item.SetId(id);
    return &item;
}

// Follows AddCar(), with the same refusal of a taken slot, but the box keeps its place after the
// slot's other children and is told its slot along with the level.
GiftItem* MainUI::AddGift(engine::Node& slot, int id)
{
    if (!IsPosEmpty(slot)) {
        engine::log::Warn("MainUI::AddGift(): slot \"{}\" already holds a car or a gift box; no gift box put there", slot.Name());
        return nullptr;
    }
    engine::Node& box = Templates(slot).Instantiate(uiLoadPath + "GiftItem", &slot);
    box.SetName(engine::TemplateStore::WithoutCloneSuffix(box.Name()));
    GiftItem& gift = FuncExtend::AddMissingComponent<GiftItem>(box);
    gift.SetId(slot, id);
    return &gift;
}

// Takes the slots in the order of the saved unlock list, so the result is the first free one in
// that order and not necessarily the lowest number. 0 means the board is full; it is no valid
// slot, so test it before calling PosNode().
int MainUI::FindEmptyPos()
{
    for (const std::string& text : Player().CarUnlockPos()) {
        const int s = ParseNumber(text);
        if (engine::Node* slot = PosNode(s); slot && IsPosEmpty(*slot)) return s;
    }
    return 0;
}

// Rebuilds carItemList from the nodes now on the board. The list holds bare pointers to cars that
// come and go, so each method here that reads it calls this first.
void MainUI::CollectCars()
{
    carItemList.clear();
    if (carPosPanel) carPosPanel->GetComponentsInChildren(carItemList);
}

// --- the shop ------------------------------------------------------------------------------------

engine::Decimal MainUI::CarPrice(int level)
{
    return engine::Decimal(CfgMgr::Ins().GetCfg("car_level")[std::to_string(level)]["costs"].AsDouble());
}

engine::Decimal MainUI::TickCoins(int level)
{
    // The table's "coins" are worth one second and a payout covers five, matching the "/5s" of
    // ResetPerGoldText(): 4 in the table makes 20 per payout, before the time item's rate.
    return engine::Decimal(CfgMgr::Ins().GetCfg("car_level")[std::to_string(level)]["coins"].AsDouble()) * 5;
}

const engine::Sprite* MainUI::GetCarImgSprite(int carId)
{
    std::string name = "icon_" + CfgMgr::Ins().GetCfg("car_attr")[std::to_string(carId)]["name"].AsString();
    // Sprite names are matched in lower case: "Car_07" in the table becomes "icon_car_07". The
    // unsigned char keeps tolower() defined for bytes above 127.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    try {
        return PoolMgr::Ins().GetCarImgSprite(name);
    } catch (const engine::ResourceError& e) {
        // A missing picture is logged and gives null, so callers keep the picture they have. The
        // table lookup above is outside the try, and its errors pass on to the caller.
        engine::log::Error("MainUI::GetCarImgSprite(): {}", e.what());
        return nullptr;
    }
}

// Chooses the level the shop offers. With three or more cars on the board it is the lowest level
// among them: levels 3, 5 and 3 give 3. With fewer cars, or when all are at the top level, the
// choice goes to GetPosPanelCarIdEx().
int MainUI::GetPosPanelLoweastLevelCarId()
{
    CollectCars();
    const int n = CarLevelCount();
    int lowest = n;
    if (carItemList.size() >= 3) {
        for (const CarItem* car : carItemList) lowest = std::min(lowest, car->id);
        if (lowest < n) return lowest;
    }
    return GetPosPanelCarIdEx(lowest);
}

// Draws a level from a band set by the best unlocked level u. The margin `a` trims both ends: u =
// 8 draws with the bounds 2 and 6, u = 12 with 4 and 8, u = 25 with 9 and 16. Above level 19 a u
// beyond the table returns the argument instead.
int MainUI::GetPosPanelCarIdEx(int loweastLevel)
{
    const int u = Player().UnlockCarLevel();
    const int n = CarLevelCount();
    int a = 1;
    if (u <= 4) a = 1;
    else if (u <= 9) a = 2;
    else if (u <= 19) a = 4;
    else if (u > n) return loweastLevel;
    else a = 9;
    // At u = 1 the upper bound would be 0, below the lower one, so it is lifted to 1.
    return GetWorld().Rng().Range(a, std::max(1, u - a));
}

// Chooses the level inside a gift box, closer to the player's best than the shop's offer tends to
// be. A board with fewer than three cars uses the shop's bands, and up to u = 4 the box repeats
// the lowest level on the board.
int MainUI::GetPosPanelRandomLevelCarId()
{
    CollectCars();
    const int n = CarLevelCount();
    const int u = Player().UnlockCarLevel();
    engine::Random& rng = GetWorld().Rng();
    if (carItemList.size() < 3) return GetPosPanelCarIdEx(n);
    if (u <= 4) {
        int lowest = n;
        for (const CarItem* car : carItemList) lowest = std::min(lowest, car->id);
        return lowest;
    }
    // At u = 7 the bounds are 4 and 6; in the next band u = 12 gives 5 and 8, and in the last u =
    // 25 gives 10 and 16. Each band starts where its lower bound is still at least 1.
    if (u <= 9) return rng.Range(u - 3, u - 1);
    if (u <= 19) return rng.Range(u - 7, u - 4);
    if (u > n) return n;
    return rng.Range(u - 15, u - 9);
}

// Draws the saved offer without choosing a new one. The nodes are looked up on the first call and
// kept; one that is not found is looked for again next time and skipped meanwhile.
void MainUI::SetBuyOneCarPanel()
{
    if (!buyCarText) {
        engine::Node* node = FindTf(GetNode(), "buyCarText");
        buyCarText = node ? node->GetComponent<engine::Text>() : nullptr;
    }
    if (!buyCarImg) {
        engine::Node* node = FindTf(GetNode(), "buyCarImg");
        buyCarImg = node ? node->GetComponent<engine::UiImage>() : nullptr;
    }
    if (!buyCarBtnImg) {
        if (engine::Node* node = FindTf(GetNode(), "buyCarBtn")) {
            buyCarBtnImg = node->GetComponent<engine::UiImage>();
            if (engine::Node* need = node->Find("needText")) buyNeedText = need->GetComponent<engine::Text>();
        }
        if (buyCarBtnImg) {
            // Taken before the grey face is ever set and read once, so the button can return to
            // its normal look later.
            buyCarBtnSprite = buyCarBtnImg->GetSprite();
            try {
                buyCarGreySprite = &engine::SpriteStore::Of(GetWorld()).Get(kUiAtlas, "btn_grey");
            } catch (const engine::ResourceError& e) {
                // The grey tint alone still tells the player.
                engine::log::Error("MainUI::SetBuyOneCarPanel(): {}", e.what());
            }
        }
    }
    const int level = Player().RanBuyCarId();
    // Stays false if CarPrice() throws, so ResetBuyCarAffordable() does not judge the new offer by
    // the old price.
    buyCarPriceKnown = false;
    buyCarPrice = CarPrice(level);
    buyCarPriceKnown = true;
    if (buyCarText) buyCarText->SetText(FuncExtend::GetFormatCoin(buyCarPrice, 0));
    if (buyCarImg)
        if (const engine::Sprite* icon = GetCarImgSprite(level)) buyCarImg->SetSprite(icon);
    ResetBuyCarAffordable();
}

// Recolours the offer for the gold the player has now and notes that amount in shownBuyGold. It
// needs a price from SetBuyOneCarPanel() and does nothing before there is one.
void MainUI::ResetBuyCarAffordable()
{
    if (!buyCarPriceKnown || !PlayerDate::ins) return;
    const engine::Decimal gold = PlayerDate::ins->Gold();
    shownBuyGold = gold;
    const bool affordable = gold >= buyCarPrice;
    if (buyCarBtnImg) {
        // Without the grey sprite the normal face stays and the tint alone marks the offer.
        const engine::Sprite* face = affordable || !buyCarGreySprite ? buyCarBtnSprite : buyCarGreySprite;
        if (face) buyCarBtnImg->SetSprite(face);
        buyCarBtnImg->color = affordable ? engine::Color::White() : kUnaffordableTint;
    }
    if (buyCarImg) buyCarImg->color = affordable ? engine::Color::White() : kUnaffordableTint;
    if (!buyNeedText) return;
    buyNeedText->GetNode().SetActive(!affordable);
    if (affordable) return;
    // Rounded up, so the line never asks for less than is missing.
    const engine::Decimal missing = buyCarPrice - gold;
    // With 12.3 missing, rounding gives 12, which is too little and becomes 13; 12.7 rounds to 13
    // and stays.
    engine::Decimal whole = missing.Round(0);
    if (whole < missing) whole += 1;
    scratch = "need ";
    scratch += FuncExtend::GetFormatCoin(whole, 1);
    scratch += " more";
    buyNeedText->SetText(scratch);
}

// Chooses a new offer from the cars now on the board, then draws it; SetBuyOneCarPanel() alone
// would show the old one again.
void MainUI::ResetBuyOneCarPanel()
{
    Player().SetRanBuyCarId(GetPosPanelLoweastLevelCarId());
    SetBuyOneCarPanel();
}

// Both refusals, too little gold and no free slot, come before the payment, so a failed purchase
// costs nothing and leaves the offer standing.
void MainUI::BuyOneCar()
{
    PlayerDate& p = Player();
    const engine::Decimal price = CarPrice(p.RanBuyCarId());
    if (p.Gold() < price) {
        UIMgr::ins->ShowTips("Lack of Gold Coins");
        return;
    }
    const int s = FindEmptyPos();
    if (s == 0) {
        UIMgr::ins->ShowTips("No free parking space");
        return;
    }
    AudioMgr::Ins().PlayOnce("BuyCar");
    p.SetGold(p.Gold() - price);
    ResetCoinNum();
    // Must come before the next offer is chosen: that overwrites the level just bought, and its
    // choice should already count the new car.
    AddCar(*PosNode(s), p.RanBuyCarId());
    p.SetRanBuyCarId(GetPosPanelLoweastLevelCarId());
    SetBuyOneCarPanel();
}

// --- gift boxes ------------------------------------------------------------------------------------

void MainUI::GiftTimerStep(float dt)
{
    createCarCount += dt;
    // A full board still restarts the wait, so a box that found no room is dropped and not made up
    // later. The next wait is drawn anew, between 45 and 60 seconds.
    if (createCarCount > createCarTimer) {
        RandomCreateCar();
        createCarCount = 0;
        createCarTimer = static_cast<float>(GetWorld().Rng().Range(45, 60));
    }
}

void MainUI::RandomCreateCar()
{
    const int s = FindEmptyPos();
    if (s != 0) AddGift(*PosNode(s), GetPosPanelRandomLevelCarId());
}

// --- income ------------------------------------------------------------------------------------------

void MainUI::CarIncome()
{
    // Pays one round of income for every car on the board; an empty board ends it before any sound
    // is played.
    CollectCars();
    if (carItemList.empty()) return;
    PlayerDate& p = Player();
    const int r = p.GetTimeItemRate();
    const engine::Decimal goldBefore = p.Gold();
    for (CarItem* car : carItemList) {
        const engine::Decimal c = TickCoins(car->id);
        p.AddGold(c * r);
        car->ShowWaveTip(c);
    }
    // Passes on what the gold really rose by over the whole round, rate included, rather than a
    // sum kept separately.
    FreeCoinsRule::Accrue(p.Gold() - goldBefore);
    ResetVideoGoldText(true);
    AudioMgr::Ins().PlayOnce("GetAward");
}

void MainUI::ResetPerGoldText()
{
    if (!PlayerDate::ins || !perGoldText) return;
    CollectCars();
    const int r = PlayerDate::ins->GetTimeItemRate();
    engine::Decimal total;
    // Uses the same product as CarIncome(), so the label agrees with the payout: table coins of 4
    // and 6 at rate 2 make 40 + 60 = 100.
    for (const CarItem* car : carItemList) total += TickCoins(car->id) * r;
    // `scratch` is shared with ResetBuyCarAffordable(), so each use starts by assigning it and not
    // by appending.
    scratch = FuncExtend::GetFormatCoin(total, 0);
    scratch += "/5s";
    perGoldText->SetText(scratch);
}

// --- the merge animation ---------------------------------------------------------------------------

void MainUI::SetFlyImgId(engine::RectTransform& go, int id, CarItem& item)
{
    if (!flyCombineImg) {
        // No animation object on this screen: the merge lands at once.
        item.SetId(id);
        return;
    }
    // From here the car's new level is in the hands of the animation object, which gets `item` for
    // it; SetId() is not called on this path.
    flyCombineImg->GetNode().SetActive(true);
    flyCombineImg->SetFlyId(go, id, item);
}

} // namespace game
