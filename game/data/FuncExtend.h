#pragma once
// Small helpers the whole game shares: money texts, Unix time stamps, layer
// and component chores on scene objects, and Euler-angle conversions in the
// scene's convention (+Y up, +Z forward, degrees, z then x then y).

#include "engine/core/Decimal.h"
#include "engine/core/Math.h"
#include "engine/scene/Node.h"

#include <cstdint>
#include <string>

namespace game {

class FuncExtend {
public:
    FuncExtend() = delete;

    // Short money text: coin divided by the largest threshold it reaches
    // (10^3 "k", 10^6 "m", 10^9 "b", 10^12 "t", 10^15 "aa", 10^18 "ab",
    // 10^21 "ac", 10^24 "ad", 10^26 "ae") with exactly fixNum digits after
    // the point, halves away from zero. Below 1000, and for negative amounts,
    // the whole number without a suffix. fixNum must not be negative.
    static std::string GetFormatCoin(engine::Decimal coin, int fixNum);

    // Seconds since 1970-01-01 00:00:00 UTC on the current World's clock,
    // rounded to nearest with halves to even.
    static std::int64_t GetTimeStampInt();
    // The same number as decimal text.
    static std::string GetTimeStamp();

    // Puts obj and every node below it, active or not, on the layer.
    static void ChangeLayer(engine::Node& obj, int layer);

    // The T that obj already has, or a new one attached to it.
    template <typename T>
    static T& AddMissingComponent(engine::Node& obj)
    {
        if (T* existing = obj.GetComponent<T>()) return *existing;
        return obj.AddComponent<T>();
    }

    // The forward axis (0, 0, 1) turned by these Euler angles, of length 1.
    static engine::Vec3 AngleToForward(engine::Vec3 angle);
    // Euler angles, each in [0, 360), of the rotation that turns the forward
    // axis onto dir keeping world up up; the zero vector comes back as is.
    // Directions along the world axes give whole multiples of 90 exactly.
    static engine::Vec3 ForwardToAngle(engine::Vec3 dir);
    // Components above 180 lose 360.
    static engine::Vec3 AngleBetween180(engine::Vec3 angle);
    // Components below 0 gain 360.
    static engine::Vec3 AngleTo360(engine::Vec3 angle);
    // vCurDir turned by dgree degrees about the Euler axis Axis.
    static engine::Vec3 ForwardRotateAngle(engine::Vec3 vCurDir, float dgree, engine::Vec3 Axis);
};

} // namespace game
