/*
 * Runs the garage screen around the board: header texts, buttons, flying coins, the new-car moment
 * and a state report for automation. Create finds and keeps the nodes that the other methods work
 * on, Start fills the board, and Show redraws the header at each opening. In between, refresh
 * hooks redraw single texts, while Update advances the timers and polls values such as energy and
 * gold. Close settles running animations before the base class closes the screen. Player data is
 * reached through PlayerDate::ins, which is tested for null before it is read.
 */
#include "game/garage/MainUI.h"

#include "game/ads/GoogleMobileAdsMgr.h"
#include "game/data/Const.h"
#include "game/data/FuncExtend.h"
#include "game/data/PlayerDate.h"
#include "game/garage/CarItem.h"
#include "game/garage/FlyCombineImg.h"
#include "game/garage/FlyGold.h"
#include "game/garage/GiftItem.h"
#include "game/garage/NewCarPanel.h"
#include "game/ui/AudioMgr.h"
#include "game/ui/RaceFlow.h"
#include "game/ui/SoundSwitches.h"
#include "game/ui/UIMgr.h"

#include "engine/automation/StateSections.h"
#include "engine/core/Log.h"
#include "engine/gui/Text.h"
#include "engine/gui/UiImage.h"
#include "engine/scene/Node.h"
#include "engine/world/TemplateStore.h"
#include "engine/world/World.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace game {
namespace {

void SetText(engine::Text* text, std::string_view value)
{
    // Null is accepted, so the refresh methods need not test their label first.
    if (text) text->SetText(value);
}

// The gold counter swings between these font sizes while it pulses.
constexpr int kPulseLow = 60;
// The swing is 10 steps of one point each way, as PulseStep changes the size by 1 per frame.
constexpr int kPulseHigh = 70;

} // namespace

MainUI* MainUI::Opened()
{
    return UIMgr::ins ? UIMgr::ins->GetUI<MainUI>() : nullptr;
}

// Throws instead of returning null, so a screen without a required text fails in Create and not at
// some later refresh.
engine::Text* MainUI::FindText(std::string_view name) const
{
    engine::Node* node = FindTf(GetNode(), name);
    engine::Text* text = node ? node->GetComponent<engine::Text>() : nullptr;
    if (!text)
        throw std::runtime_error("MainUI::Create(): screen \"" + GetNode().Name() + "\" has no text \"" + std::string(name) + "\"");
    return text;
}

void MainUI::Create()
{
    uiLayer = UILayer::Main;
    uiType = UIType::MainUI;
    // Room for the whole board, so collecting the cars never allocates.
    carItemList.reserve(posCount);
    carPosList.reserve(posCount);
    // ShowFlyGold draws at most 20 coins per burst, so the list never has to grow beyond this.
    flyGoldList.reserve(20);
    // Holds the clock texts that are rewritten every frame. FormatMinutes builds them in a 32-byte
    // buffer, so they fit here without a new allocation.
    scratch.reserve(32);
    AddStateSection();

    // These texts are required. The picture, merge image and new-car panel further down are
    // optional and leave their pointers null when the screen lacks them.
    coinNumText = FindText("coinText");
    diamondNumText = FindText("diaText");
    custText = FindText("custText");
    videoGoldText = FindText("videoGoldText");
    growText = FindText("growText");
    speedText = FindText("speedText");
    perGoldText = FindText("perGoldText");
    phyText = FindText("phyText");
    phyTimeText = FindText("phyTimeText");
    // May be missing here; ShowFlyGold(true) is what insists on it.
    goldPar = FindTf(GetNode(), "coinParticle");
    if (engine::Node* picture = FindTf(GetNode(), "carModelImg")) carModelImg = picture->GetComponent<engine::UiImage>();
    if (engine::Node* fly = FindTf(GetNode(), "flyCombineImg")) flyCombineImg = &FuncExtend::AddMissingComponent<FlyCombineImg>(*fly);
    if (engine::Node* panel = FindTf(GetNode(), "newCarPanel")) newCarPanel = &FuncExtend::AddMissingComponent<NewCarPanel>(*panel);
    carPosPanel = FindTf(GetNode(), "carPosPanel");
    if (!carPosPanel) throw std::runtime_error("MainUI::Create(): screen \"" + GetNode().Name() + "\" has no \"carPosPanel\"");
    // Names count from 1 and the array from 0, so "pos12" goes to index 11. Each slot must exist,
    // or the screen is not created.
    for (int s = 1; s <= posCount; ++s) {
        engine::Node* slot = FindTf(*carPosPanel, "pos" + std::to_string(s));
        if (!slot) throw std::runtime_error("MainUI::Create(): \"carPosPanel\" has no slot \"pos" + std::to_string(s) + "\"");
        posNodes[static_cast<std::size_t>(s - 1)] = slot;
    }

    AddBtnClick("beginBtn", [this] { Play(); });
    AddBtnClick("buyCarBtn", [this] { BuyOneCar(); });
    AddBtnClick("carChooseBtn", [this] { OpenCarChooseUI(); });
    AddBtnClick("videoGetBtn", [this] { WatchVideo(); });
    AddBtnClick("timeBtn", [this] { TimeBtnFunc(); });
    AddBtnClick("guideBtn", [this] { ShowGuideUI(); });
    // The energy counter is where a player looks for more energy: it opens
    // the energy panel.
    AddBtnClick("phyBg", [] { UIMgr::ins->OpenUI(UIType::PowerUI); });
    // The bin takes cars dropped on it; a tap says how to use it.
    AddBtnClick("gcBtn", [] { UIMgr::ins->ShowTips("Drag a car here to scrap it"); });
    SoundSwitches::Bind(*this);
}

void MainUI::Start()
{
    // A board that cannot be set up is logged like any other screen error;
    // the screen stays usable.
    try {
        // The slots are opened before the stored cars are put on them. A step that throws also
        // skips the steps after it, as they share one try block.
        UpdateUnlockCarPos();
        RestoreBoard();
        if (PlayerDate::ins) SelectCarModel(PlayerDate::ins->CarModelId());
        ShowCarModelPicture();
    } catch (const std::exception& e) {
        engine::log::Error("MainUI::Start(): the garage board could not be set up: {}", e.what());
    }
}

void MainUI::OnDestroy()
{
    // The section's callback holds this screen's pointer, so it must be gone before the screen is.
    // The world or the service may already be missing at this point, hence both tests.
    if (auto* world = FindWorld())
        if (auto* sections = world->FindService<engine::StateSections>()) sections->Remove(stateSection);
}

void MainUI::Show(const UIArgs& /*args*/)
{
    // Every header text is redrawn, because the values may have changed while the screen was
    // closed.
    ResetDiamondNum();
    ResetCoinNum();
    ResetCustText();
    SetBuyOneCarPanel();
    ResetTimeItemText();
    ResetPerGoldText();
    ResetPhyNumText();
    ResetPhyNumTimeText();
    if (PlayerDate::ins) SetText(videoGoldText, FuncExtend::GetFormatCoin(PlayerDate::ins->VideoGetGold(), 0));
    ShowCarModelPicture();
    if (GoogleMobileAdsMgr::Ins) GoogleMobileAdsMgr::Ins->HideBannerView();
    SoundSwitches::Refresh(*this);
    if (AudioMgr* audio = AudioMgr::TryIns()) audio->PlayMusic("MusicGarage");
}

void MainUI::Close()
{
    ShowFlyGold(false);
    // A merge still flying lands now: while the garage is closed nothing
    // would finish it, and a save in between would lose the merged car.
    if (flyCombineImg) flyCombineImg->Finish();
    // The moment belongs to the garage; it never shows over another screen.
    pendingNewBestCar = 0;
    // Closed after Finish, because a landing can open the panel through ShowPendingNewBestCar.
    if (newCarPanel) newCarPanel->Close();
    UIBase::Close();
}

void MainUI::Update(float dt)
{
    GiftTimerStep(dt);
    ResetTimeItemTimeText();
    // Compares with the number last drawn, so the text is only rebuilt when the energy has
    // changed.
    if (PlayerDate::ins && PlayerDate::ins->PhyNum() != shownPhyNum) ResetPhyNumText();
    ResetPhyNumTimeText();
    // Waits until a price is known, then redraws only when the gold differs from the amount the
    // button was last drawn for.
    if (buyCarPriceKnown && PlayerDate::ins && PlayerDate::ins->Gold() != shownBuyGold) ResetBuyCarAffordable();
    PulseStep(dt);
    BackKeyStep();
}

void MainUI::PulseStep(float dt)
{
    if (!videoTextFontSizeTimerFlag || !coinNumText) return;
    videoTextFontSizeTimerCount += dt;
    // The step turns round at the limits: from 60 the size goes 61, 62 and so on to 70, then 69
    // and back down. It moves once per frame, so the swing's speed follows the frame rate while
    // its length follows dt.
    if (videoTextFontSizeTimerCount < videoTextFontSizeTimer) {
        const int size = coinNumText->FontSize();
        if (size <= kPulseLow) videoTextFontSizeTimerPerCount = 1;
        else if (size >= kPulseHigh) videoTextFontSizeTimerPerCount = -1;
        coinNumText->SetFontSize(size + videoTextFontSizeTimerPerCount);
    } else {
        videoTextFontSizeTimerCount = 0;
        videoTextFontSizeTimerFlag = false;
        // Time can run out at any size, 66 for instance, so the text is put back to its resting
        // size.
        coinNumText->SetFontSize(kPulseLow);
    }
}

void MainUI::BackKeyStep()
{
    if (!GetWorld().App().BackPressed() || !UIMgr::ins) return;
    // One press does one thing, in this order: close the new-car panel, else close the car
    // chooser, else open the level screen.
    if (newCarPanel && newCarPanel->IsOpen()) {
        newCarPanel->Close();
        return;
    }
    if (UIMgr::ins->GetUI(UIType::CarChooseUI)) UIMgr::ins->CloseUI(UIType::CarChooseUI);
    else UIMgr::ins->OpenUI(UIType::LevelUI);
}

// --- buttons ---------------------------------------------------------------------------

void MainUI::Play()
{
    if (!RaceFlow::ins || !PlayerDate::ins) return;
    const std::string carLevel = PlayerDate::ins->CarModelId();
    // A race that cannot be built leaves the garage as it is.
    try {
        RaceFlow::ins->StartGame(carLevel);
    } catch (const std::exception& e) {
        engine::log::Error("MainUI::Play(): {}", e.what());
    }
}

void MainUI::ShowNewBestCar(int level)
{
    // A screen without the panel still merges; it only misses the moment.
    if (!newCarPanel) return;
    // Only one level can wait: a further new best during the same flight replaces the earlier one.
    if (flyCombineImg && flyCombineImg->isOpen) {
        pendingNewBestCar = level;
        return;
    }
    try {
        newCarPanel->Show(level);
    } catch (const std::exception& e) {
        engine::log::Error("MainUI::ShowNewBestCar(): {}", e.what());
    }
}

void MainUI::ShowPendingNewBestCar()
{
    // Cleared before the call, because ShowNewBestCar stores the level again if the merge image is
    // still open. Clearing afterwards would lose it.
    const int level = pendingNewBestCar;
    pendingNewBestCar = 0;
    if (level > 0) ShowNewBestCar(level);
}

void MainUI::OpenCarChooseUI()
{
    if (UIMgr::ins) UIMgr::ins->OpenUI(UIType::CarChooseUI);
}

void MainUI::WatchVideo()
{
    if (UIMgr::ins) UIMgr::ins->OpenUI(UIType::GetCoinsUI);
}

void MainUI::TimeBtnFunc()
{
    if (UIMgr::ins) UIMgr::ins->OpenUI(UIType::TimeItemUI);
}

void MainUI::ShowGuideUI()
{
    if (UIMgr::ins) UIMgr::ins->OpenUI(UIType::GuideUI);
}

// --- header texts ------------------------------------------------------------------------

void MainUI::ResetCoinNum()
{
    if (PlayerDate::ins) SetText(coinNumText, FuncExtend::GetFormatCoin(PlayerDate::ins->Gold(), 0));
}

void MainUI::ResetDiamondNum()
{
    if (PlayerDate::ins) SetText(diamondNumText, FuncExtend::GetFormatCoin(PlayerDate::ins->Diamond(), 0));
}

void MainUI::ResetCustText()
{
    if (PlayerDate::ins) SetText(custText, "Stage " + std::to_string(PlayerDate::ins->RoadId()));
}

void MainUI::ResetTimeItemText()
{
    if (!PlayerDate::ins) return;
    char buf[16];
    // A rate of 2 gives "x200%". Even the longest int needs 15 characters here, so the text and
    // its terminator fit the 16 bytes and n is the true length.
    const int n = std::snprintf(buf, sizeof buf, "x%d00%%", PlayerDate::ins->GetTimeItemRate());
    SetText(growText, std::string_view(buf, static_cast<std::size_t>(n)));
    ResetPerGoldText();
    ResetTimeItemTimeText();
}

void MainUI::FormatMinutes(float seconds, std::string& out)
{
    // Fractions are dropped: 61.9 becomes 61 and prints "01:01", and 6000 prints "100:00". Callers
    // pass only values above zero, so no negative parts appear.
    const auto whole = static_cast<long long>(std::floor(seconds));
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%02lld:%02lld", whole / 60, whole % 60);
    out.assign(buf, static_cast<std::size_t>(n));
}

void MainUI::ResetTimeItemTimeText()
{
    const PlayerDate* p = PlayerDate::ins;
    if (!p || !speedText) return;
    // Tested first, since an all-day boost replaces the countdown whatever seconds are left.
    if (p->SpeedIsAllDay()) {
        speedText->SetText("All Day");
        return;
    }
    // Both boosts share one clock: 90 seconds of one and 30 of the other show as "02:00".
    const float t = p->SpeedDoubleSeconds() + p->SpeedThreeSecods();
    if (t <= 0) {
        speedText->SetText(Const::timeZero);
        return;
    }
    FormatMinutes(t, scratch);
    speedText->SetText(scratch);
}

void MainUI::ResetVideoGoldText(bool b)
{
    ResetCoinNum();
    // Only the flag changes. The time already counted stays, so new income during a pulse does not
    // lengthen it.
    videoTextFontSizeTimerFlag = b;
    // The free coins button shows what it would pay.
    if (PlayerDate::ins) SetText(videoGoldText, FuncExtend::GetFormatCoin(PlayerDate::ins->VideoGetGold(), 0));
}

void MainUI::ResetPhyNumText()
{
    if (!PlayerDate::ins) return;
    char buf[32];
    // Remembered for Update, which redraws once the player's energy differs from it.
    shownPhyNum = PlayerDate::ins->PhyNum();
    const int n = std::snprintf(buf, sizeof buf, "%d/%d", shownPhyNum, Const::phyMax);
    SetText(phyText, std::string_view(buf, static_cast<std::size_t>(n)));
}

void MainUI::ResetPhyNumTimeText()
{
    const PlayerDate* p = PlayerDate::ins;
    if (!p || !phyTimeText) return;
    // Seconds left until the next energy point. If phyPerTime were 300 and the count 240, the text
    // would be "01:00". With full energy, or nothing left to wait, the text is blank.
    const float d = static_cast<float>(Const::phyPerTime) - p->phyNumTimerCount;
    if (p->PhyNum() < Const::phyMax && d > 0) {
        FormatMinutes(d, scratch);
        phyTimeText->SetText(scratch);
    } else {
        phyTimeText->SetText("");
    }
}

// --- flying coins ----------------------------------------------------------------------------

void MainUI::ShowFlyGold(bool b)
{
    // Hiding comes before the checks below, so Close can call this on a screen that lacks the coin
    // parts.
    if (!b) {
        for (FlyGold* coin : flyGoldList) coin->Clear();
        return;
    }
    if (!goldPar || !videoGoldText || !coinNumText)
        throw std::logic_error("MainUI::ShowFlyGold(): the screen has no \"coinParticle\", \"videoGoldText\" or \"coinText\"");
    if (AudioMgr* audio = AudioMgr::TryIns()) audio->PlayOnce("Coin");
    engine::World& world = GetWorld();
    const auto k = static_cast<std::size_t>(world.Rng().Range(10, 20));
    auto& templates = world.GetService<engine::TemplateStore>();
    // Makes only the coins that are short: with 12 in the list, a burst of 15 adds three and a
    // burst of 11 adds none.
    while (flyGoldList.size() < k) {
        engine::Node& coin = templates.Instantiate(uiLoadPath + "Gold", goldPar.Get());
        coin.SetName(engine::TemplateStore::WithoutCloneSuffix(coin.Name()));
        flyGoldList.push_back(&FuncExtend::AddMissingComponent<FlyGold>(coin));
    }
    const engine::Vec3 p = videoGoldText->GetNode().Position();
    const engine::Vec3 end = coinNumText->GetNode().Position();
    // Restarts the first k coins, even those still flying. Coins beyond k are left to finish an
    // earlier flight.
    for (std::size_t i = 0; i < k; ++i) {
        const float dx = world.Rng().Range(-0.5f, 0.5f);
        const float dy = world.Rng().Range(-0.5f, 0.5f);
        FlyGold& coin = *flyGoldList[i];
        // A reused coin still stands where its last flight ended, so it is moved back before
        // SetTarget shows it.
        coin.GetNode().SetPosition(p);
        coin.SetTarget(p + engine::Vec3{dx, dy, 0}, end);
    }
}

// --- automation ------------------------------------------------------------------------------

void MainUI::AddStateSection()
{
    engine::World& world = GetWorld();
    auto* sections = world.FindService<engine::StateSections>();
    // The service is shared through the world; this screen creates it only if nobody has yet.
    if (!sections) sections = &world.SetService(std::make_unique<engine::StateSections>());
    // The returned id is what OnDestroy needs to remove the section again.
    stateSection = sections->Add("garage", [this] {
        using Json = engine::StateSections::Json;
        Json out;
        out["open"] = GetNode().ActiveSelf();
        Json slots = Json::array();
        for (int s = 1; s <= posCount; ++s) {
            const engine::Node* slot = PosNode(s);
            Json entry;
            entry["pos"] = s;
            entry["unlocked"] = slot && slot->ActiveSelf();
            std::string holds;
            int level = 0;
            if (slot) {
                for (std::size_t i = 0; i < slot->ChildCount(); ++i) {
                    const engine::Node* child = slot->Child(i);
                    // A box or car destroyed this frame can still be a child, and would be
                    // reported although the slot no longer counts it.
                    if (child->IsDestroyed()) continue;
                    if (const auto* car = child->GetComponent<CarItem>()) {
                        holds = "car";
                        level = car->id;
                    } else if (const auto* gift = child->GetComponent<GiftItem>()) {
                        holds = "gift";
                        level = gift->id;
                    }
                }
            }
            // An empty slot reports an empty string and level 0, as its label is neither car nor
            // gift.
            entry["holds"] = holds;
            entry["level"] = level;
            // The saved record stands beside what is really on the slot, so the two can be
            // compared. Slot 3 reads index 2.
            if (PlayerDate::ins) entry["record"] = PlayerDate::ins->PosCarId()[static_cast<std::size_t>(s - 1)];
            slots.push_back(std::move(entry));
        }
        out["slots"] = std::move(slots);
        Json offer;
        if (PlayerDate::ins) {
            const int level = PlayerDate::ins->RanBuyCarId();
            offer["level"] = level;
            // A price that cannot be worked out becomes null with the error text, and the rest of
            // the report is still delivered.
            try {
                offer["price"] = CarPrice(level).ToString();
            } catch (const std::exception& e) {
                offer["price"] = nullptr;
                offer["error"] = e.what();
            }
        }
        out["offer"] = std::move(offer);
        out["giftTimer"] = {{"count", createCarCount}, {"timer", createCarTimer}};
        Json merges = Json::array();
        // There is a single merge image, so the array holds one entry or none.
        if (flyCombineImg && flyCombineImg->isOpen && flyCombineImg->carItem)
            merges.push_back({{"pos", flyCombineImg->carItem->PosNumber()},
                              {"from", flyCombineImg->carItem->id},
                              {"to", flyCombineImg->carId}});
        out["merges"] = std::move(merges);
        out["newCar"] = newCarPanel && newCarPanel->IsOpen() ? newCarPanel->Level() : 0;
        out["flyingCoins"] = [this] {
            int n = 0;
            // A coin hides itself on arrival, so an active node means a flight, or its pause, is
            // still going on.
            for (const FlyGold* coin : flyGoldList) n += coin->GetNode().ActiveSelf() ? 1 : 0;
            return n;
        }();
        return out;
    });
}

} // namespace game
