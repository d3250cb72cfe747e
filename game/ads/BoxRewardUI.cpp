/*
 * Takes a reward box from closed to opened. Show resets the screen, WatchVideo sets the routing
 * code and asks the ad manager for a video, and the ad manager calls GetVideoReward, which draws
 * and pays the prize and starts the reveal that Update plays. Two fields carry the state: an empty
 * prize means a closed box, and a negative revealTime means nothing is animating. The prize is
 * paid before the reveal begins, so leaving halfway costs the player nothing. Nodes missing from
 * the template are skipped and do not stop the payment.
 */
#include "game/ads/BoxRewardUI.h"

#include "game/ads/GoogleMobileAdsMgr.h"
#include "game/ads/PanelSupport.h"
#include "game/data/Const.h"
#include "game/data/FuncExtend.h"
#include "game/data/PlayerDate.h"
#include "game/ui/FlyPictures.h"
#include "game/ui/RaceFlow.h"
#include "game/ui/UIMgr.h"

#include "engine/core/Log.h"
#include "engine/gui/SpriteStore.h"
#include "engine/gui/Text.h"
#include "engine/gui/UiImage.h"
#include "engine/resources/ResourceStore.h"
#include "engine/scene/Node.h"
#include "engine/world/World.h"

#include <any>
#include <cmath>
#include <string>

namespace game {
namespace {

constexpr const char* kClosedLine = "Open the box for a surprise";
constexpr const char* kUiAtlas = "Texture/Atlas/UI";
// The box swells by this much at the middle of the reveal; the glow turns
// this many degrees over it.
constexpr float kRevealSwell = 0.35f;
constexpr float kRevealGlowTurn = 90.0f;

const char* PrizeIcon(BoxPrize::Kind kind)
{
    switch (kind) {
    case BoxPrize::Kind::Gold: return "icon_coin";
    case BoxPrize::Kind::Diamonds: return "icon_diamond";
    case BoxPrize::Kind::Energy: return "icon_energy";
    }
    // Reached only by a value outside the enum, since the switch covers every kind.
    return "icon_gift";
}

} // namespace

void BoxRewardUI::Create()
{
    uiLayer = UILayer::BoxReward;
    uiType = UIType::BoxRewardUI;
    AddBtnClick("watchBtn", [this] { WatchVideo(); });
    AddBtnClick("CloseBtn", [this] { CloseToResult(); });
    box = FindTf(GetNode(), "box");
    glow = FindTf(GetNode(), "glow");
    watchBtn = FindTf(GetNode(), "watchBtn");
    if (box) boxImage = box->GetComponent<engine::UiImage>();
    // Kept because the reveal overwrites the image's sprite; Show puts this one back for the next
    // box.
    if (boxImage) closedSprite = boxImage->GetSprite();
    if (engine::Node* line = FindTf(GetNode(), "desText")) desText = line->GetComponent<engine::Text>();
    // The counters and the flight are the template's to have or not.
    auto counter = [this](const char* boxName, const char* textName, engine::Text*& text, engine::NodeHandle& icon) {
        engine::Node* counterBox = FindTf(GetNode(), boxName);
        if (!counterBox) return;
        icon = FindTf(*counterBox, "icon");
        // A counter missing from the template leaves its text and icon unset, and the code that
        // uses them checks for that.
        if (engine::Node* label = FindTf(*counterBox, textName)) text = label->GetComponent<engine::Text>();
    };
    counter("coinBox", "coinText", coinText, coinIcon);
    counter("diaBox", "diaText", diaText, diaIcon);
    counter("energyBox", "energyText", energyText, energyIcon);
    if (engine::Node* fly = FindTf(GetNode(), "prizeFly")) prizeFly = &FuncExtend::AddMissingComponent<FlyPictures>(*fly);
}

void BoxRewardUI::ShowCounters()
{
    // Without a player the texts keep what they last showed.
    if (!PlayerDate::ins) return;
    const PlayerDate& player = *PlayerDate::ins;
    if (coinText) coinText->SetText(FuncExtend::GetFormatCoin(player.Gold(), 0));
    if (diaText) diaText->SetText(player.Diamond().ToString());
    if (energyText) energyText->SetText(std::to_string(player.PhyNum()) + "/" + std::to_string(Const::phyMax));
}

// May be null when the template lacks that counter; FlyPrize then skips the flight.
engine::Node* BoxRewardUI::CounterIcon(BoxPrize::Kind kind) const
{
    switch (kind) {
    case BoxPrize::Kind::Gold: return coinIcon.Get();
    case BoxPrize::Kind::Diamonds: return diaIcon.Get();
    case BoxPrize::Kind::Energy: return energyIcon.Get();
    }
    return nullptr;
}

void BoxRewardUI::FlyPrize(const engine::Sprite* picture)
{
    // Done before the early return, so the new balance appears even when no picture can fly. The
    // prize itself was paid when the reveal began.
    ShowCounters();
    engine::Node* to = prize ? CounterIcon(prize->kind) : nullptr;
    if (!prizeFly || !box || !to) return;
    prizeFly->SetSprite(picture);
    prizeFly->Launch(*box, *to, kFlyingPictures);
}

void BoxRewardUI::Show(const UIArgs& args)
{
    const bool* finished = UIArg<bool>(args, 0);
    // A missing argument counts as a race not won.
    isFinish = finished && *finished;
    // Shown after the win has moved the stage number on.
    stageWon = PlayerDate::ins ? PlayerDate::ins->RoadId() - 1 : 0;
    // The same screen object serves box after box. With the old prize still set, WatchVideo and
    // GetVideoReward would both return at once.
    prize.reset();
    revealTime = -1;
    // Ends a flight left over from the previous showing.
    if (prizeFly) prizeFly->Stop();
    ShowCounters();
    if (desText) desText->SetText(kClosedLine);
    if (watchBtn) watchBtn->SetActive(true);
    // From here on, what the last reveal changed is undone: picture, scale and glow angle.
    if (boxImage) boxImage->SetSprite(closedSprite);
    if (box) box->SetLocalScale({1, 1, 1});
    if (glow) glow->SetLocalEulerAngles({0, 0, 0});
}

void BoxRewardUI::WatchVideo()
{
    if (prize) return;
    if (!RaceFlow::ins || !GoogleMobileAdsMgr::Ins) {
        engine::log::Error("BoxRewardUI::WatchVideo(): the start scene has no GameMgr or GoogleMobileAdsMgr");
        return;
    }
    // Must be set by the time the reward arrives: the ad manager reads this code then to find the
    // screen to pay.
    RaceFlow::ins->admobIndex = kBoxRewardIndex;
    GoogleMobileAdsMgr::Ins->ShowRewardedAd();
}

void BoxRewardUI::GetVideoReward()
{
    // One box, one prize, however many rewards arrive.
    if (prize || !PlayerDate::ins) return;
    // An exception while drawing or paying is logged here and does not reach the ad event that
    // called this.
    panels::Guarded("BoxRewardUI::GetVideoReward()", [this] {
        BoxPrize drawn = DrawBoxPrize(stageWon, *PlayerDate::ins);
        PayBoxPrize(drawn, *PlayerDate::ins);
        // Set only after the payment went through. If drawing or paying throws, prize stays empty
        // and the box still counts as closed.
        prize = drawn;
        engine::log::Info("BoxRewardUI: box of stage {} paid {}", stageWon, drawn.Describe());
        if (desText) desText->SetText("You got " + drawn.Describe() + "!");
        if (watchBtn) watchBtn->SetActive(false);
        // Zero starts the reveal; Update advances it from the next frame.
        revealTime = 0;
    });
}

void BoxRewardUI::Update(float dt)
{
    // Idle unless a reveal is running on an opened box.
    if (revealTime < 0 || !prize) return;
    const float before = revealTime;
    revealTime += dt;
    // Half-way through the swell the closed box becomes the prize, which
    // then flies off to its counter.
    if (before < kRevealSeconds / 2 && revealTime >= kRevealSeconds / 2) {
        // Comparing the time before and after this frame makes the swap happen once. With a reveal
        // of 0.6 seconds the middle is 0.3: a frame going from 0.28 to 0.31 swaps the picture, and
        // the next one starts at 0.31 and does not.
        const engine::Sprite* picture = nullptr;
        try {
            picture = &engine::SpriteStore::Of(GetWorld()).Get(kUiAtlas, PrizeIcon(prize->kind));
        } catch (const engine::ResourceError& e) {
            // With the icon missing, the box keeps its closed picture and nothing flies, but the
            // counters are still brought up to date.
            engine::log::Error("BoxRewardUI::Update(): {}", e.what());
        }
        if (picture && boxImage) boxImage->SetSprite(picture);
        if (picture) FlyPrize(picture);
        else ShowCounters();
    }
    const float t = std::min(revealTime / kRevealSeconds, 1.0f);
    // Half a sine wave: the scale is 1 at the start, 1.175 after 0.1 seconds (t = 1/6), 1.35 at
    // the middle, and back to 1. The end is set to exactly 1 because the sine of a rounded pi is
    // not quite zero.
    const float swell = t >= 1 ? 1.0f : 1 + kRevealSwell * std::sin(t * 3.14159265f);
    if (box) box->SetLocalScale({swell, swell, 1});
    if (glow) glow->SetLocalEulerAngles({0, 0, kRevealGlowTurn * t});
    // Stops only after the final scale and angle have been applied above.
    if (t >= 1) revealTime = -1;
}

void BoxRewardUI::CloseToResult()
{
    if (UIMgr::ins) UIMgr::ins->OpenUI(UIType::ResultUI, {std::any(isFinish)});
    UIBase::Close();
}

} // namespace game
