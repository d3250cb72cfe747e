#pragma once
// The car chooser's horizontal list: one cell per car level plus a blank
// cell at each end, so that level 1 and the last level can stand in the
// middle of a three-cell view. Cell c shows car level c - 1.
//
// A cell holds the children
//   "card"  the frame, with a text label "level" (hidden on blank cells)
//   "image" the car's icon (hidden on blank cells)
//   "lock"  shown over a level above the best level reached
// Placement and template entry as BaseLoopList's, under the type name
// "LoopList".

#include "game/ui/BaseLoopList.h"

namespace engine {
class Node;
}

namespace game {

class LoopList : public BaseLoopList {
public:
    // Fills cell number c (1-based).
    void Cb(engine::Node& cell, int c);
    // A drag ended with cell c in the middle: the open chooser centres its car.
    void intervalCB(int c);
    // Scrolls the list so that the car of this level is in the middle.
    void CentreLevel(int level);

protected:
    // Prepares the list and lays out its cells the first time it is active.
    void Awake() override;

private:
    // Rows of car_attr, read once the list is laid out.
    int carCount = 0;
};

} // namespace game
