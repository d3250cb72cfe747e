#include "game/data/FuncExtend.h"

#include "engine/core/UtcClock.h"
#include "engine/world/World.h"

#include <array>
#include <stdexcept>
#include <string_view>

namespace game {
namespace {

using engine::Decimal;
using engine::Vec3;

struct CoinStep {
    Decimal threshold;
    std::string_view suffix;
};

// From the top; "ad" to "ae" is a step of 100, every other one of 1000.
constexpr std::array<CoinStep, 9> kCoinSteps{{
    {Decimal::Pow10(26), "ae"},
    {Decimal::Pow10(24), "ad"},
    {Decimal::Pow10(21), "ac"},
    {Decimal::Pow10(18), "ab"},
    {Decimal::Pow10(15), "aa"},
    {Decimal::Pow10(12), "t"},
    {Decimal::Pow10(9), "b"},
    {Decimal::Pow10(6), "m"},
    {Decimal::Pow10(3), "k"},
}};

} // namespace

std::string FuncExtend::GetFormatCoin(Decimal coin, int fixNum)
{
    if (fixNum < 0) throw std::invalid_argument("FuncExtend::GetFormatCoin(): fixNum must not be negative");
    // The step is chosen before rounding: 999 999 is "1000k", not "1m".
    for (const CoinStep& step : kCoinSteps)
        if (coin >= step.threshold) return (coin / step.threshold).Format(fixNum).append(step.suffix);
    return coin.Format(0);
}

std::int64_t FuncExtend::GetTimeStampInt()
{
    // Exact integer rounding of ticks / 10^7: floor division, then halves
    // to the even neighbour, for times before the epoch too.
    const std::int64_t ticks = engine::World::Current().Utc().NowTicks();
    std::int64_t seconds = ticks / engine::kTicksPerSecond;
    std::int64_t rest = ticks % engine::kTicksPerSecond;
    if (rest < 0) {
        rest += engine::kTicksPerSecond;
        --seconds;
    }
    const std::int64_t half = engine::kTicksPerSecond / 2;
    if (rest > half || (rest == half && (seconds & 1) != 0)) ++seconds;
    return seconds;
}

std::string FuncExtend::GetTimeStamp() { return std::to_string(GetTimeStampInt()); }

void FuncExtend::ChangeLayer(engine::Node& obj, int layer)
{
    obj.SetLayer(layer);
    for (std::size_t i = 0; i < obj.ChildCount(); ++i) ChangeLayer(*obj.Child(i), layer);
}

Vec3 FuncExtend::AngleToForward(Vec3 angle) { return (engine::Quat::Euler(angle) * Vec3::Forward()).Normalized(); }

Vec3 FuncExtend::ForwardToAngle(Vec3 dir)
{
    if (dir == Vec3::Zero()) return dir;
    const Vec3 angle = engine::Quat::LookRotation(dir, Vec3::Up()).EulerAngles();
    // Adding zero turns -0 into +0, so no "-0" ever shows in a text.
    return {angle.x + 0.0f, angle.y + 0.0f, angle.z + 0.0f};
}

Vec3 FuncExtend::AngleBetween180(Vec3 angle)
{
    auto wrap = [](float a) { return a > 180.0f ? a - 360.0f : a; };
    return {wrap(angle.x), wrap(angle.y), wrap(angle.z)};
}

Vec3 FuncExtend::AngleTo360(Vec3 angle)
{
    auto wrap = [](float a) { return a < 0.0f ? a + 360.0f : a; };
    return {wrap(angle.x), wrap(angle.y), wrap(angle.z)};
}

Vec3 FuncExtend::ForwardRotateAngle(Vec3 vCurDir, float dgree, Vec3 Axis)
{
    return AngleToForward(ForwardToAngle(vCurDir) + Axis.Normalized() * dgree);
}

} // namespace game
