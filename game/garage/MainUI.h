#pragma once
// The garage screen: the parking board, the shop, the header with money and
// energy, and the buttons to the race and the panels. The player data calls
// the refresh hooks below while the screen is open.
//
// The board: twelve slot objects "pos1" .. "pos12" under the slot panel
// "carPosPanel", in up to three rows (1-4 lowest, 5-8, 9-12). Each slot has
// one child of its own, the level label "levelTag"; a car (CarItem) or a
// gift box (GiftItem) stands on a slot as a further child, so a slot is empty
// when nothing but its label is on it. Cars earn gold every five seconds,
// gold buys the car the shop offers, and a gift box turns up on a free slot
// now and then. The screen's board code is in MainUIBoard.cpp.

#include "game/data/GarageRefresh.h"
#include "game/ui/UIBase.h"

#include "engine/core/Decimal.h"
#include "engine/scene/NodeHandle.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Node;
class RectTransform;
class Text;
class UiImage;
struct Sprite;
} // namespace engine

namespace game {

class CarItem;
class FlyCombineImg;
class FlyGold;
class GiftItem;
class NewCarPanel;

class MainUI : public UIBase, public GarageRefresh {
public:
    static constexpr UIType screenType = UIType::MainUI;
    static constexpr int posCount = 12;

    // --- the board -----------------------------------------------------------------
    std::string uiLoadPath = "Prefab/UI/";
    // Scratch list, refilled with every car on the board before each use.
    std::vector<CarItem*> carItemList;
    // Unlocked slot numbers, ascending.
    std::vector<int> carPosList;
    // Slots at the last layout.
    int nowUnlockCarPosNum = 0;
    // Seconds until the next gift box, and the seconds gathered towards it.
    float createCarTimer = 15;
    float createCarCount = 0;
    engine::Text* buyCarText = nullptr;
    engine::UiImage* buyCarImg = nullptr;
    // The buy button's own picture and the line above it that says how much
    // gold the offer still needs.
    engine::UiImage* buyCarBtnImg = nullptr;
    engine::Text* buyNeedText = nullptr;
    FlyCombineImg* flyCombineImg = nullptr;
    // The moment of a new best car.
    NewCarPanel* newCarPanel = nullptr;

    // --- the header ----------------------------------------------------------------
    engine::Text* coinNumText = nullptr;
    engine::Text* diamondNumText = nullptr;
    engine::Text* custText = nullptr;
    engine::Text* videoGoldText = nullptr;
    engine::Text* growText = nullptr;
    engine::Text* speedText = nullptr;
    engine::Text* perGoldText = nullptr;
    engine::Text* phyText = nullptr;
    engine::Text* phyTimeText = nullptr;
    // Parent of the flying coins.
    engine::NodeHandle goldPar;
    // The picture the garage model stand's camera draws the selected car
    // into, shown between the background and the board; hidden while there
    // is none.
    engine::UiImage* carModelImg = nullptr;
    // The gold counter's pulse after income: length, time into it, the font
    // size step per frame, running.
    float videoTextFontSizeTimer = 1;
    float videoTextFontSizeTimerCount = 0;
    int videoTextFontSizeTimerPerCount = 1;
    bool videoTextFontSizeTimerFlag = false;
    // Flying coins, made on demand and reused.
    std::vector<FlyGold*> flyGoldList;

    // The garage screen when it is open, else null.
    static MainUI* Opened();

    void Show(const UIArgs& args) override;
    void Close() override;

    // --- board operations ------------------------------------------------------------
    // Pays the board's income once (the player data's five-second tick).
    void CarIncome() override;
    // Shows the income per tick again after the car-level score changed.
    void ResetPerGoldText() override;
    // Opens the parking slots the garage stage has unlocked.
    void UpdateUnlockCarPos() override;
    // Shows the boost factor, the income and the boost time again.
    void ResetTimeItemText() override;

    // Lays out the listed slots in rows (only when their number changed).
    void ResetCarPosByNum(const std::vector<int>& nums);
    // A new car of level id, or a gift box holding one, on the slot. Null
    // when the slot already holds a car or a gift box.
    CarItem* AddCar(engine::Node& slot, int id);
    GiftItem* AddGift(engine::Node& slot, int id);
    // The first empty unlocked slot in unlock order, or 0.
    int FindEmptyPos();
    void BuyOneCar();
    void SetBuyOneCarPanel();
    void ResetBuyOneCarPanel();
    // Greys the buy button and names the missing gold while the offer costs
    // more than the player has; the garage's frame step calls it whenever
    // the gold changed, so it follows income, rewards and purchases.
    void ResetBuyCarAffordable();
    // The level the shop offers: the board's weakest car, or one by progress.
    int GetPosPanelLoweastLevelCarId();
    // A random level by the best level reached.
    int GetPosPanelCarIdEx(int loweastLevel);
    // The level inside a new gift box.
    int GetPosPanelRandomLevelCarId();
    // A gift box on the first empty slot; none when the board is full.
    void RandomCreateCar();
    // Icon of a car level from the car atlas; null when it has none (or the
    // atlas cannot be loaded, which is logged: a missing picture must not
    // take the board down).
    static const engine::Sprite* GetCarImgSprite(int carId);
    // Starts the merge animation onto the car at go.
    void SetFlyImgId(engine::RectTransform& go, int id, CarItem& item);
    // The moment of a merge that reached a new best level; while that merge
    // still flies it waits for the landing (ShowPendingNewBestCar).
    void ShowNewBestCar(int level);
    void ShowPendingNewBestCar();
    // Shows car level id on the garage's model stand, which also makes it the
    // race car.
    static void SelectCarModel(const std::string& id);
    // Shows what the model stand's camera draws, when there is one.
    void ShowCarModelPicture();

    // --- header and buttons -------------------------------------------------------
    void Play();
    void OpenCarChooseUI();
    void WatchVideo();
    void TimeBtnFunc();
    void ShowGuideUI();
    void ResetCoinNum() override;
    void ResetDiamondNum() override;
    void ResetCustText();
    void ResetTimeItemTimeText();
    void ResetVideoGoldText(bool b) override;
    void ResetPhyNumText() override;
    void ResetPhyNumTimeText();
    void ShowFlyGold(bool b) override;

    // --- slots ------------------------------------------------------------------------
    // The slot object "pos" + s (1 .. 12), or null.
    engine::Node* PosNode(int s) const;
    engine::Node* CarPosPanel() const { return carPosPanel.Get(); }
    // Nothing but the level label stands on the slot (a car or gift box that
    // is being destroyed this frame no longer counts).
    static bool IsPosEmpty(const engine::Node& slot);
    // The slot's number from its name ("pos7" is 7); 0 for another name.
    static int PosNumber(const engine::Node& slot);
    // The slot's level label and its text.
    static engine::Node* PosLabel(const engine::Node& slot);
    static engine::Text* PosLabelText(const engine::Node& slot);

    // Seconds as minutes and seconds ("01:01"; minutes may pass two digits).
    static void FormatMinutes(float seconds, std::string& out);
    // Income of one car of this level per five-second tick, without boost.
    static engine::Decimal TickCoins(int level);
    // Price of a car of this level in the shop.
    static engine::Decimal CarPrice(int level);

protected:
    void Create() override;
    // The first opening: the slots, the stored cars, the selected model.
    void Start() override;
    void Update(float dt) override;
    void OnDestroy() override;

private:
    // Fills carItemList with every active car below the slot panel.
    void CollectCars();
    void GiftTimerStep(float dt);
    void PulseStep(float dt);
    void BackKeyStep();
    engine::Text* FindText(std::string_view name) const;
    void RestoreBoard();
    void AddStateSection();

    engine::NodeHandle carPosPanel;
    std::array<engine::NodeHandle, posCount> posNodes{};
    std::string scratch;
    std::size_t stateSection = 0;
    // The energy the header shows.
    int shownPhyNum = -1;
    // A new best level whose merge has not landed yet; 0 when none.
    int pendingNewBestCar = 0;
    // The offer's price and the gold the buy button was last drawn for.
    engine::Decimal buyCarPrice;
    engine::Decimal shownBuyGold;
    bool buyCarPriceKnown = false;
    const engine::Sprite* buyCarBtnSprite = nullptr;
    const engine::Sprite* buyCarGreySprite = nullptr;
};

} // namespace game
