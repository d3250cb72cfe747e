#pragma once
// The car chooser: a sheet over the garage with a snapping list of every
// car level (LoopList on the child "Scroll View"), the control bonus of the
// car in the middle ("Text3") and a button ("confimBtn") that makes that car
// the race car, if its level has been reached. Built once; the centred car
// and its text stay between openings.

#include "game/ui/UIBase.h"

#include <string>

namespace engine {
class Text;
}

namespace game {

class LoopList;

class CarChooseUI : public UIBase {
public:
    static constexpr UIType screenType = UIType::CarChooseUI;
    // The car level in the middle of the list.
    int id = 1;
    engine::Text* desText = nullptr;
    LoopList* loopList = nullptr;

    // Refreshes the visible cells, so their locks follow the best level.
    void Show(const UIArgs& args) override;
    // Centres car level id: remembers it and shows its control bonus.
    // Throws when car_attr has no such row or its "control" is no real number.
    void SetCarModelId(int id);
    // The confirm button: a level above the best one reached only gets the
    // tip "Not unlocked yet"; any other becomes the race car on the stand and
    // the chooser closes.
    void Choose();

    // "Control+" and the bonus in percent, e.g. "Control+25%" for 0.25.
    static std::string ControlText(double control);

protected:
    // Throws (logged by UIBase) when "Text3", "Scroll View" or its LoopList
    // is missing.
    void Create() override;
};

} // namespace game
