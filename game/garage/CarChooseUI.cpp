/*
 * Fills the car chooser and carries the player's pick to the stand. Create must find the label and
 * the list before the sheet can work, then binds the confirm button. Show picks a level, centres
 * the list on it and passes it to SetCarModelId, which keeps id and the bonus text in step. Choose
 * acts on that id alone, so whatever was centred last is what gets confirmed.
 */
#include "game/garage/CarChooseUI.h"

#include "game/data/CfgMgr.h"
#include "game/data/PlayerDate.h"
#include "game/garage/CarModelMgr.h"
#include "game/garage/LoopList.h"
#include "game/ui/UIMgr.h"

#include "engine/gui/Text.h"
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace game {

namespace {

// A number as plain decimal text: at most 15 significant digits, no
// exponent, no trailing zeros ("25", "2", "12.5", "0.0005").
std::string PlainNumber(double value)
{
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
    // For 12.5 this prints "1.25000000000000e+01": the digits shrink to "125", the exponent is 1,
    // so two digits stand before the point.
    char buf[40];
    // d.dddddddddddddde+XX: the 15 significant digits and the exponent.
    std::snprintf(buf, sizeof buf, "%.14e", value);
    std::string digits;
    const char* p = buf;
    const bool negative = *p == '-';
    if (negative) ++p;
    for (; *p != 'e'; ++p)
        if (*p != '.') digits += *p;
    const int exponent = std::atoi(p + 1);
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    // Zero loses all its digits above; returning here also drops the sign of a negative zero.
    if (digits.empty()) return "0";

    std::string out = negative ? "-" : "";
    // 0.0005 has digit "5" and exponent -4, so three zeros go between the point and the digit.
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
        return out;
    }
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    // 20 leaves the digit "2" with two whole places, so one stripped zero is put back.
    if (digits.size() <= whole) {
        out += digits;
        out.append(whole - digits.size(), '0');
    } else {
        out += digits.substr(0, whole);
        out += '.';
        out += digits.substr(whole);
    }
    return out;
}

} // namespace

// Rounding to 15 digits hides binary noise: 0.07 * 100 is slightly above 7 as a double but reads
// "7".
std::string CarChooseUI::ControlText(double control) { return "Control+" + PlainNumber(control * 100) + "%"; }

void CarChooseUI::Create()
{
    uiLayer = UILayer::Bottom;
    uiType = UIType::CarChooseUI;
    const engine::Node& root = GetNode();
    engine::Node* text = FindTf(root, "Text3");
    if (!text || !(desText = text->GetComponent<engine::Text>()))
        throw std::runtime_error("CarChooseUI::Create(): no text label \"Text3\"");
    engine::Node* list = FindTf(root, "Scroll View");
    if (!list || !(loopList = list->GetComponent<LoopList>()))
        throw std::runtime_error("CarChooseUI::Create(): no LoopList on \"Scroll View\"");
    AddBtnClick("confimBtn", [this] { Choose(); });
    // The list opens with level 1 in the middle; the text says so from the start.
    SetCarModelId(id);
}

void CarChooseUI::Show(const UIArgs&)
{
    // The chooser opens on the car the player races with.
    int chosen = id;
    // The stored level is text, and std::stoi throws on text that is no number, hence the check
    // first. Without a usable one the last centred id stays.
    if (PlayerDate::ins && PlayerDate::IsCarLevelText(PlayerDate::ins->CarModelId()))
        chosen = std::stoi(PlayerDate::ins->CarModelId());
    const int cars = static_cast<int>(CfgMgr::Ins().GetCfg("car_attr").Count());
    // The inner max keeps the upper bound from falling below 1 when the table is empty, as
    // std::clamp requires.
    chosen = std::clamp(chosen, 1, std::max(1, cars));
    if (loopList) loopList->CentreLevel(chosen);
    SetCarModelId(chosen);
}

void CarChooseUI::SetCarModelId(int carId)
{
    id = carId;
    const double control = CfgMgr::Ins().GetCfg("car_attr")[std::to_string(carId)]["control"].AsDouble();
    if (desText) desText->SetText(ControlText(control));
}

void CarChooseUI::Choose()
{
    // With a best level of 5, car 5 passes and car 6 gets the tip. Having no player data counts as
    // locked.
    if (!PlayerDate::ins || PlayerDate::ins->UnlockCarLevel() < id) {
        if (UIMgr::ins) UIMgr::ins->ShowTips("Not unlocked yet");
        return;
    }
    if (!CarModelMgr::ins) throw std::logic_error("CarChooseUI::Choose(): the start scene has no CarModelMgr");
    CarModelMgr::ins->SetCarModel(std::to_string(id));
    // Reached only once SetCarModel has returned; if it throws, the chooser stays open.
    Close();
}

} // namespace game
