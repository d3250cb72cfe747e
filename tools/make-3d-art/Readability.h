#pragma once
// How well a car stands out from the road it races on, measured on three
// frames of the same race view: the scene as the player sees it, the same
// scene without the car and its shadow, and the car alone as a coverage
// mask (its body and rim, no shadow, no flames).
//
// Contrasts are CIE L*a*b* distances (0 black .. 100 white in lightness),
// the yardstick of how different two colours look:
//   edge     mean lightness difference between the car's outermost pixels
//            (its silhouette, where the rim is) and the median of what lies
//            just outside it in the player's frame (road, shadow, glow)
//   body     mean colour difference between every car pixel and the median
//            of the bare road around it
//   distinct car pixels whose colour differs from the bare road by more
//            than kDistinct: how much of the car reads as "not road"
//   mark     mean colour difference between the player's frame and the bare
//            road over a ring just outside the car: how strongly what the
//            car brings with it (shadow, halo) marks where it is

#include "engine/graphics/Image.h"

namespace art3d {

struct Readability {
    int pixels = 0;      // the car's coverage, in pixels
    double edge = 0;     // L* units
    double body = 0;     // Delta E units
    int distinct = 0;    // pixels
    double mark = 0;     // Delta E units
};

// Colour difference above which a car pixel no longer looks like road.
constexpr double kDistinct = 25.0;

// `mask` is the car alone drawn over a transparent background (alpha is its
// coverage); all three frames have the same size.
Readability MeasureReadability(const engine::Image& frame, const engine::Image& bare, const engine::Image& mask);

} // namespace art3d
