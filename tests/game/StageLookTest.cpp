// The race's look by stage: ten stages share a look, each band looks unlike
// the one before it, and stages the table does not have keep the last look.

#include "game/driving/StageLook.h"

#include <gtest/gtest.h>

#include <cmath>

using game::StageLook;

namespace {

float Distance(const engine::Color& a, const engine::Color& b)
{
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
}

} // namespace

TEST(StageLookTest, TenStagesShareABandAndBandsFollowInOrder)
{
    constexpr int kStages = 80;
    // The model: stage s (1-based) is in band floor((s - 1) / 10), held at the last.
    for (int stage = -3; stage <= kStages + 40; ++stage) {
        const int clamped = stage < 1 ? 1 : (stage > kStages ? kStages : stage);
        int want = (clamped - 1) / 10;
        if (want > StageLook::BandCount() - 1) want = StageLook::BandCount() - 1;
        EXPECT_EQ(StageLook::BandOf(stage, kStages), want) << "stage " << stage;
    }
    // A short table: a stage past it builds the table's last stage, so it shows that stage's band.
    EXPECT_EQ(StageLook::BandOf(45, 25), StageLook::BandOf(25, 25));
    // Stages far past any table still have a look.
    EXPECT_EQ(StageLook::BandOf(1'000'000, 0), StageLook::BandCount() - 1);
    EXPECT_EQ(StageLook::BandCount() * StageLook::kStagesPerBand, kStages) << "every band of the shipped table has its own look";
}

TEST(StageLookTest, EveryBandLooksUnlikeTheOneBeforeAndTheTilesShow)
{
    for (int band = 0; band < StageLook::BandCount(); ++band) {
        const StageLook::Palette& p = StageLook::PaletteOf(band);
        EXPECT_GT(Distance(p.top, p.bottom), 0.2f) << "band " << band << ": the sky is a gradient";
        EXPECT_GT(Distance(p.tiles, p.bottom), 0.15f) << "band " << band << ": the land below stands out from the horizon";
        EXPECT_GT(p.tiles.a, 0.2f) << "band " << band;
        if (band > 0) {
            const StageLook::Palette& before = StageLook::PaletteOf(band - 1);
            EXPECT_GT(Distance(p.top, before.top) + Distance(p.bottom, before.bottom) + Distance(p.tiles, before.tiles), 0.6f) << "band " << band;
        }
    }
}
