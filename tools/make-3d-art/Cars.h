#pragma once
// The thirty cars, from a compact hatchback at level 1 to a glowing
// concept car at level 30, each built from boxes, wedges and cylinders.
//
// A car template: the root car_NN (no components: the race adds its
// controller and rigid body), then in this child order
//   0 "model"      the body mesh (lit), with a child "lights" (unlit glow)
//   1 "collider"   the car's physics box
//   2 "exhaust_L", 3 "exhaust_R"  effect anchors at the tail pipes: the race
//                  hangs its nitro flames and trails under child 2 and 3
// Forward is +Z, the wheels stand on y = 0.

#include "JsonText.h"

#include <string>
#include <vector>

namespace art3d {

struct CarArt {
    std::string name; // "car_01"
    Json tpl;         // the template document
};

std::vector<CarArt> MakeCars(bool withColliders);

} // namespace art3d
