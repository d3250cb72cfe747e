/*
 * Sells and displays boost time along a ladder of steps. The seconds left decide which step comes
 * next: NextStep() finds it, and both the diamond purchase and the video reward end in GiveStep(),
 * which adds the time and redraws the wheel and the garage. Steps() reads the ladder once and
 * keeps it; until that succeeds, Update() leaves the wheel alone. Button and reward operations run
 * inside panels::Guarded, because reading the ladder can throw.
 */
#include "game/ads/TimeItemUI.h"

#include "game/ads/GoogleMobileAdsMgr.h"
#include "game/ads/PanelSupport.h"
#include "game/data/CfgMgr.h"
#include "game/data/Const.h"
#include "game/data/GarageRefresh.h"
#include "game/data/PlayerDate.h"
#include "game/ui/RaceFlow.h"

#include "engine/gui/Text.h"
#include "engine/gui/UiImage.h"
#include "engine/scene/Node.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace game {
namespace {

double BoostSeconds(const PlayerDate& p)
{
    // Double and triple time are summed, since the place on the ladder depends on the total time
    // left, not on its kind.
    return static_cast<double>(p.SpeedDoubleSeconds()) + static_cast<double>(p.SpeedThreeSecods());
}

void SetText(engine::Text* text, std::string_view value)
{
    if (text) text->SetText(value);
}

} // namespace

void TimeItemUI::Create()
{
    uiLayer = UILayer::TimeItem;
    uiType = UIType::TimeItemUI;
    auto find = [this](const char* name) -> engine::Node* { return FindTf(GetNode(), name); };
    if (auto* n = find("timeText")) timeText = n->GetComponent<engine::Text>();
    if (auto* n = find("timeDesText")) timeDesText = n->GetComponent<engine::Text>();
    if (auto* n = find("rateText")) rateText = n->GetComponent<engine::Text>();
    if (auto* n = find("speedImg")) speedImg = n->GetComponent<engine::UiImage>();
    // The longest text built in it is 41 characters: 4 for "Get ", up to 11 for the number and 26
    // for the rest.
    scratch.reserve(64);
    AddBtnClick("watchBtn", [this] { WatchVideo(); });
    AddBtnClick("getBtn", [this] { AddSpeedTime(); });
    // Steps() can throw here; by now the texts and buttons are already connected.
    CaulateTotalSeconds();
}

void TimeItemUI::Show(const UIArgs&)
{
    panels::Guarded("TimeItemUI::Show()", [this] { ResetUIWheel(); });
}

// A ladder that could not be read has already been reported by the
// operation that tried; the frame step does not repeat it sixty times a second.
void TimeItemUI::Update(float)
{
    if (stepsRead) ResetUIWheel();
}

const std::vector<TimeItemUI::Step>& TimeItemUI::Steps()
{
    if (stepsRead) return steps;
    const engine::JsonNode table = CfgMgr::Ins().GetCfg("proceed");
    std::vector<Step> rows;
    rows.reserve(table.Count());
    // Rows are looked up by the keys "1", "2" and so on, so the ladder's order comes from the
    // numbers and a gap is an error.
    for (std::size_t k = 1; k <= table.Count(); ++k) {
        const std::string key = std::to_string(k);
        if (!table.Has(key)) throw std::runtime_error("TimeItemUI::Steps(): table \"proceed\" has no row \"" + key + "\"");
        const engine::JsonNode row = table[key];
        rows.push_back({row["time"].AsInt(), row["rate"].AsInt()});
    }
    // Stored only after every row has been read. A throw above leaves stepsRead false, and the
    // next call tries again.
    steps = std::move(rows);
    stepsRead = true;
    return steps;
}

int TimeItemUI::NextStep(double s, const std::vector<Step>& ladder)
{
    // With steps of 60, 120 and 180 seconds, 0 left gives step 1, 30 gives step 2, and 60 or 100
    // gives step 3. From 180 on the last step is already in use, so the result is 4, one past the
    // ladder, which callers treat as full.
    if (s == 0) return 1;
    double sum = 0;
    for (std::size_t k = 0; k < ladder.size(); ++k) {
        sum += ladder[k].time;
        if (s < sum) return static_cast<int>(k) + 2;
    }
    return static_cast<int>(ladder.size()) + 1;
}

int TimeItemUI::CaulateNowAddNum() { return NextStep(BoostSeconds(*PlayerDate::ins), Steps()); }

void TimeItemUI::CaulateTotalSeconds()
{
    // Adds to the running total instead of setting it, so it has to run once per panel; a second
    // call would double the total and halve the wheel's fill.
    for (const Step& step : Steps()) totalSecodes += step.time;
}

float TimeItemUI::WheelFill() const
{
    const PlayerDate* p = PlayerDate::ins;
    if (!p) return 0;
    if (p->SpeedIsAllDay()) return 1;
    // Avoids a division by zero while the ladder has not been summed.
    if (totalSecodes <= 0) return 0;
    const double fill = BoostSeconds(*p) / totalSecodes;
    return static_cast<float>(fill > 1 ? 1 : fill);
}

void TimeItemUI::ResetUIWheel()
{
    const PlayerDate* p = PlayerDate::ins;
    if (!p) return;
    if (p->SpeedIsAllDay()) {
        if (speedImg) speedImg->SetFillAmount(1);
        SetText(timeText, "All Day");
        return;
    }
    if (speedImg) speedImg->SetFillAmount(WheelFill());
    const double s = BoostSeconds(*p);
    const auto& ladder = Steps();
    const int n = NextStep(s, ladder);
    if (n > static_cast<int>(ladder.size())) {
        SetText(timeDesText, "Get All acceleration time");
    } else {
        scratch = "Get ";
        char number[16];
        // The number is formatted on the stack and appended to scratch, which keeps its capacity
        // from frame to frame.
        const int len = std::snprintf(number, sizeof number, "%d", ladder[static_cast<std::size_t>(n - 1)].time);
        scratch.append(number, static_cast<std::size_t>(len));
        scratch += " seconds acceleration time";
        SetText(timeDesText, scratch);
    }
    // Written as a negation so that a NaN also ends up in the no-boost branch.
    if (!(s > 0)) {
        SetText(timeText, Const::timeZero);
        SetText(rateText, "x1");
        return;
    }
    SetText(rateText, "x2");
    // Fractions are dropped: 125.7 seconds shows as "02:05". Minutes do not roll over into hours,
    // so 3725 seconds shows as "62:05".
    const auto minutes = static_cast<long long>(s / 60);
    const auto seconds = static_cast<long long>(std::fmod(s, 60.0));
    char clock[32];
    const int len = std::snprintf(clock, sizeof clock, "%s%lld:%s%lld", minutes < 10 ? "0" : "", minutes,
                                  seconds < 10 ? "0" : "", seconds);
    SetText(timeText, std::string_view(clock, static_cast<std::size_t>(len)));
}

void TimeItemUI::AddSpeedTime()
{
    panels::Guarded("TimeItemUI::AddSpeedTime()", [this] {
        const int n = CaulateNowAddNum();
        if (n > static_cast<int>(Steps().size())) {
            panels::Tip("Acceleration is full");
            return;
        }
        PlayerDate& p = *PlayerDate::ins;
        if (p.Diamond() < kStepPrice) {
            panels::Tip("Insufficient diamond");
            return;
        }
        // The price is taken before GiveStep(), whose garage refresh then shows the new diamond
        // count. A ladder that cannot be read has already thrown above, before any payment.
        p.SetDiamond(p.Diamond() - kStepPrice);
        GiveStep(n);
    });
}

void TimeItemUI::WatchVideo()
{
    panels::Guarded("TimeItemUI::WatchVideo()", [this] {
        if (CaulateNowAddNum() > static_cast<int>(Steps().size())) {
            panels::Tip("Acceleration is full");
            return;
        }
        // The code must be set before the ad is shown, because it routes the reward back to this
        // panel.
        if (RaceFlow::ins) RaceFlow::ins->admobIndex = 3;
        if (GoogleMobileAdsMgr::Ins) GoogleMobileAdsMgr::Ins->ShowRewardedAd();
    });
}

void TimeItemUI::GetVideoReward()
{
    panels::Guarded("TimeItemUI::GetVideoReward()", [this] {
        // The step is worked out again on payment, since the boost may have run down during the
        // video. With a first step of 60 seconds, 61 left at the tap meant step 3, but 59 left now
        // means step 2.
        const int n = CaulateNowAddNum();
        if (n > static_cast<int>(Steps().size())) {
            panels::Tip("Acceleration is full");
            return;
        }
        GiveStep(n);
    });
}

void TimeItemUI::GiveStep(int n)
{
    PlayerDate& p = *PlayerDate::ins;
    // n must lie between 1 and the ladder's size; both callers rule out the full case first.
    const Step& step = Steps()[static_cast<std::size_t>(n - 1)];
    if (step.rate == 3) p.SetSpeedThreeSecods(p.SpeedThreeSecods() + static_cast<float>(step.time));
    else p.SetSpeedDoubleSeconds(p.SpeedDoubleSeconds() + static_cast<float>(step.time));
    ResetUIWheel();
    panels::Tip("Accelerate success");
    if (GarageRefresh* garage = panels::OpenGarage()) {
        garage->ResetDiamondNum();
        garage->ResetTimeItemText();
    }
}

} // namespace game
