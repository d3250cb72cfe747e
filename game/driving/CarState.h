#pragma once
// What the race car is doing.

#include <cstdint>

namespace game {

enum class CarState : std::int32_t {
    // Not racing: before the start, after a stop, after a reset.
    Invalid = -1,
    // Straight along the body's heading.
    Move = 0,
    // From the -Z heading towards -X (yaw 270).
    DriftLeft = 1,
    // From the -X heading towards -Z (yaw 180).
    DriftRight = 2,
    // Fallen off the track.
    Die = 3,
    // Touched the end floor; sliding to a stop.
    Finish = 4,
    // No floor under the car.
    Fly = 5,
};

} // namespace game
