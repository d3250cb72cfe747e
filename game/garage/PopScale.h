#pragma once
// The garage's "here it is" pop: a picture grows from small past its full
// size and settles back to it.

#include <algorithm>

namespace game {

// The scale `t` seconds into a pop that lasts `seconds`; 1 once it is over.
inline float PopScale(float t, float seconds)
{
    constexpr float start = 0.3f;
    constexpr float peak = 1.15f;
    // Up to the peak in the first 60 % of the time, then down to full size.
    constexpr float rise = 0.6f;
    if (seconds <= 0 || t >= seconds) return 1;
    const float u = std::max(t, 0.0f) / seconds;
    if (u < rise) return start + (peak - start) * (u / rise);
    return peak + (1 - peak) * ((u - rise) / (1 - rise));
}

} // namespace game
