/*
 * Checks the coin, time stamp, layer, component and angle helpers of FuncExtend against tables of
 * inputs and expected results. Most tests call a helper directly; the time stamp test needs a
 * World with a hand-set clock, and the layer and component tests a bare Scene. Angles are in
 * degrees: yaw 0 looks along +Z, yaw 90 along +X, and a positive pitch looks down. The level axis
 * directions must convert to exact yaws, while sloping ones get a small tolerance.
 */
#include "game/data/FuncExtend.h"

#include "engine/core/UtcClock.h"
#include "engine/world/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using engine::Decimal;
using engine::Vec3;
using game::FuncExtend;

namespace {

// Float noise allowed on directions that come out of a rotation.
constexpr float kDirTolerance = 1e-6f;
// Yaw of a level direction against atan2, in degrees: one float step at 360.
constexpr float kYawTolerance = 4e-5f;

// The tolerance holds for each axis by itself, not for the distance between the vectors, so a
// failure names the axis that is off.
void ExpectNear(Vec3 got, Vec3 want, float tolerance)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

struct Counter : engine::Component {};

} // namespace

TEST(FuncExtend, GetFormatCoinPicksTheStepBeforeRounding)
{
    // The unrounded amount picks the suffix: 999.5 is below 1000, so it gets none and then rounds
    // to 1000, and 999999 is 999.999k, which rounds to 1000k and not 1m. Negative amounts lie
    // below the first step and get no suffix. The last step is a factor of 100, not 1000: ad
    // starts at 1e24 and ae at 1e26.
    const struct {
        const char* coin;
        int fixNum;
        const char* want;
    } cases[] = {
        {"0", 0, "0"},
        {"999", 0, "999"},
        {"999.5", 0, "1000"},
        {"999.4", 2, "999"}, // no suffix, no digits after the point
        {"-0.5", 0, "-1"},
        {"-1500", 0, "-1500"},
        {"-1234567", 2, "-1234567"},
        {"1000", 0, "1k"},
        {"1499", 0, "1k"},
        {"1500", 0, "2k"},
        {"999999", 0, "1000k"},
        {"1000000", 0, "1m"},
        {"1234567", 2, "1.23m"},
        {"1235000", 2, "1.24m"}, // a half goes away from zero
        {"1000", 3, "1.000k"},
        {"2500000000", 0, "3b"},
        {"1000000000000", 0, "1t"},
        {"1000000000000000", 0, "1aa"},
        {"1000000000000000000", 0, "1ab"},
        {"1000000000000000000000", 0, "1ac"},
        {"1000000000000000000000000", 0, "1ad"},
        {"10000000000000000000000000", 0, "10ad"},
        {"99999999999999999999999999", 0, "100ad"},
        {"100000000000000000000000000", 0, "1ae"},
        {"79228162514264337593543950335", 0, "792ae"},
        {"79228162514264337593543950335", 4, "792.2816ae"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FuncExtend::GetFormatCoin(Decimal::Parse(c.coin), c.fixNum), c.want) << c.coin << " with " << c.fixNum;
    EXPECT_THROW((void)FuncExtend::GetFormatCoin(Decimal(1), -1), std::invalid_argument);
}

TEST(FuncExtend, TimeStampRoundsSecondsHalfToEven)
{
    // Moving the unique_ptr into the World leaves the clock object where it is, so this reference
    // can still set the time while the World lives.
    auto clock = std::make_unique<engine::ManualUtcClock>();
    engine::ManualUtcClock& utc = *clock;
    engine::World world(engine::WorldDef{DG_RES_DIR, 0, std::move(clock)});
    // Ten million ticks make a second. At present-day sizes a double holds only even tick counts:
    // 17'000'000'014'999'999 would become 17'000'000'015'000'000, an exact half, and round to
    // 1'700'000'002 instead of 1'700'000'001. So the rounding must not start from the ticks as a
    // double.
    const struct {
        std::int64_t ticks;
        std::int64_t want;
    } cases[] = {
        {0, 0},
        {125'000'000, 12},       // 12.5 s
        {135'000'000, 14},       // 13.5 s
        {124'999'999, 12},
        {125'000'001, 13},
        {-125'000'000, -12},
        {-135'000'000, -14},
        {-125'000'001, -13},
        {17'000'000'005'000'000, 1'700'000'000}, // a present-day time, exactly half way
        {17'000'000'015'000'000, 1'700'000'002},
        {17'000'000'014'999'999, 1'700'000'001},
    };
    for (const auto& c : cases) {
        utc.SetTicks(c.ticks);
        EXPECT_EQ(FuncExtend::GetTimeStampInt(), c.want) << c.ticks;
        EXPECT_EQ(FuncExtend::GetTimeStamp(), std::to_string(c.want)) << c.ticks;
    }
}

TEST(FuncExtend, ChangeLayerReachesInactiveDescendants)
{
    engine::Scene scene;
    engine::Node& root = scene.CreateNode("car");
    engine::Node* body = root.CreateChild("body");
    engine::Node* wheel = body->CreateChild("wheel");
    // Switching off the body takes the wheel below it out of the active hierarchy too, so a walk
    // over active nodes would miss both.
    body->SetActive(false);
    engine::Node& other = scene.CreateNode("other");

    FuncExtend::ChangeLayer(root, 9);
    EXPECT_EQ(root.Layer(), 9);
    EXPECT_EQ(body->Layer(), 9);
    EXPECT_EQ(wheel->Layer(), 9);
    EXPECT_EQ(other.Layer(), 0);
}

TEST(FuncExtend, AddMissingComponentReusesWhatIsThere)
{
    engine::Scene scene;
    engine::Node& node = scene.CreateNode("car");
    Counter& first = FuncExtend::AddMissingComponent<Counter>(node);
    Counter& second = FuncExtend::AddMissingComponent<Counter>(node);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(node.ComponentCount(), 1u);
}

TEST(FuncExtend, ForwardToAngleGivesExactYawForTheTrackAxes)
{
    const struct {
        Vec3 dir;
        Vec3 want;
    } cases[] = {
        {{0, 0, 1}, {0, 0, 0}},
        {{0, 0, -1}, {0, 180, 0}},
        {{-1, 0, 0}, {0, 270, 0}},
        {{1, 0, 0}, {0, 90, 0}},
        {{0, 0, -7.5f}, {0, 180, 0}}, // length does not matter
        {{-0.01f, 0, 0}, {0, 270, 0}},
    };
    for (const auto& c : cases) {
        const Vec3 got = FuncExtend::ForwardToAngle(c.dir);
        EXPECT_EQ(got, c.want) << c.dir.x << ',' << c.dir.y << ',' << c.dir.z;
        // Negative zero compares equal to zero, so the check above would let it pass.
        EXPECT_FALSE(std::signbit(got.x) || std::signbit(got.y) || std::signbit(got.z));
    }
    // A zero vector has no heading; the result is zero angles, not NaN.
    EXPECT_EQ(FuncExtend::ForwardToAngle(Vec3::Zero()), Vec3::Zero());
    // Down is a pitch of 90; up and back a pitch of -45 seen from behind.
    ExpectNear(FuncExtend::ForwardToAngle({0, -1, 0}), {90, 0, 0}, kYawTolerance);
    ExpectNear(FuncExtend::ForwardToAngle({0, 1, -1}), {315, 180, 0}, kYawTolerance);
}

TEST(FuncExtend, LevelDirectionsGiveAtan2YawAndBack)
{
    // Counting tenths as integers keeps rounding errors from adding up over the steps of 0.7
    // degrees.
    for (int tenth = 0; tenth < 3600; tenth += 7) {
        const double yaw = tenth / 10.0;
        const double rad = yaw * 3.14159265358979323846 / 180.0;
        const Vec3 dir{static_cast<float>(std::sin(rad)), 0, static_cast<float>(std::cos(rad))};
        const Vec3 angle = FuncExtend::ForwardToAngle(dir);
        EXPECT_EQ(angle.x, 0.0f) << yaw;
        EXPECT_EQ(angle.z, 0.0f) << yaw;
        ASSERT_GE(angle.y, 0.0f);
        ASSERT_LT(angle.y, 360.0f);
        // The remainder folds the difference into -180 to 180, so a yaw of 359.99999 against 0
        // counts as a tiny error and not as a full turn.
        const double diff = std::remainder(angle.y - yaw, 360.0);
        EXPECT_NEAR(diff, 0.0, kYawTolerance) << yaw;
        ExpectNear(FuncExtend::AngleToForward({0, static_cast<float>(yaw), 0}), dir, kDirTolerance);
    }
}

TEST(FuncExtend, AngleToForwardFollowsTheEulerOrder)
{
    // z first, then x (positive pitches the nose down), then y.
    ExpectNear(FuncExtend::AngleToForward({0, 270, 0}), {-1, 0, 0}, kDirTolerance);
    ExpectNear(FuncExtend::AngleToForward({0, 180, 0}), {0, 0, -1}, kDirTolerance);
    ExpectNear(FuncExtend::AngleToForward({90, 0, 0}), {0, -1, 0}, kDirTolerance);
    ExpectNear(FuncExtend::AngleToForward({90, 90, 0}), {0, -1, 0}, kDirTolerance);
    // The roll of 33 has no effect, because it turns the forward axis about itself. The pitch then
    // gives (0, -0.707, 0.707), and the yaw of 90 swings the level part onto +X.
    ExpectNear(FuncExtend::AngleToForward({45, 90, 33}), {0.70710678f, -0.70710678f, 0}, kDirTolerance);
    EXPECT_NEAR(FuncExtend::AngleToForward({12, 34, 56}).Length(), 1.0f, kDirTolerance);
}

TEST(FuncExtend, AngleWrapsMoveOnlyComponentsOutOfTheirRange)
{
    EXPECT_EQ(FuncExtend::AngleBetween180({0, 270, 0}), Vec3(0, -90, 0));
    // Exactly 180 stays as it is; only values above it lose 360.
    EXPECT_EQ(FuncExtend::AngleBetween180({180, 180.5f, 359}), Vec3(180, -179.5f, -1));
    // The wrap subtracts 360 once and has no lower bound: 720 ends at 360, and -200 is left alone.
    EXPECT_EQ(FuncExtend::AngleBetween180({-200, 10, 720}), Vec3(-200, 10, 360));
    EXPECT_EQ(FuncExtend::AngleTo360({-90, 0, -0.5f}), Vec3(270, 0, 359.5f));
    // The other wrap adds 360 once, and only to negative values, so -400 ends at -40 and 370
    // stays.
    EXPECT_EQ(FuncExtend::AngleTo360({-400, 370, 90}), Vec3(-40, 370, 90));
}

TEST(FuncExtend, ForwardRotateAngleTurnsAboutTheGivenAxis)
{
    // A quarter turn about y takes the track's -Z heading to -X; the axis is normalised first.
    ExpectNear(FuncExtend::ForwardRotateAngle({0, 0, -1}, 90, {0, 1, 0}), {-1, 0, 0}, kDirTolerance);
    ExpectNear(FuncExtend::ForwardRotateAngle({0, 0, -1}, 90, {0, 5, 0}), {-1, 0, 0}, kDirTolerance);
    ExpectNear(FuncExtend::ForwardRotateAngle({-1, 0, 0}, -90, {0, 1, 0}), {0, 0, -1}, kDirTolerance);
    ExpectNear(FuncExtend::ForwardRotateAngle({0, 0, 1}, 45, {1, 0, 0}), {0, -0.70710678f, 0.70710678f}, kDirTolerance);
    // The turned direction reads back as the exact track yaw.
    EXPECT_EQ(FuncExtend::ForwardToAngle(FuncExtend::ForwardRotateAngle({0, 0, -1}, 90, {0, 1, 0})), Vec3(0, 270, 0));
}
