#include "game/driving/StageLook.h"

#include "engine/render/Camera.h"
#include "engine/scene/Node.h"
#include "game/data/CfgMgr.h"
#include "game/data/PlayerDate.h"

#include <algorithm>
#include <array>

namespace game {
namespace {

constexpr engine::Color Rgb(float r, float g, float b, float a = 1) { return {r, g, b, a}; }

// From a morning over meadows through desert, sunset, snow and dusk to a
// neon night: each band is darker or warmer than the one before, and the
// tiles below take the colour of the land the track crosses.
const std::array<StageLook::Palette, 8> kPalettes{{
    {Rgb(0.33f, 0.60f, 0.93f), Rgb(0.78f, 0.91f, 0.99f), Rgb(0.52f, 0.80f, 0.58f, 0.55f)}, // morning, meadows
    {Rgb(0.16f, 0.47f, 0.86f), Rgb(0.55f, 0.86f, 0.96f), Rgb(0.22f, 0.66f, 0.82f, 0.55f)}, // noon, a sea
    {Rgb(0.42f, 0.64f, 0.90f), Rgb(0.99f, 0.87f, 0.64f), Rgb(0.93f, 0.71f, 0.42f, 0.60f)}, // desert afternoon
    {Rgb(0.38f, 0.30f, 0.66f), Rgb(0.99f, 0.62f, 0.45f), Rgb(0.86f, 0.42f, 0.40f, 0.55f)}, // sunset
    {Rgb(0.56f, 0.70f, 0.88f), Rgb(0.93f, 0.96f, 1.00f), Rgb(0.74f, 0.84f, 0.96f, 0.70f)}, // snow fields
    {Rgb(0.14f, 0.16f, 0.40f), Rgb(0.58f, 0.38f, 0.62f), Rgb(0.38f, 0.28f, 0.58f, 0.60f)}, // dusk
    {Rgb(0.05f, 0.04f, 0.16f), Rgb(0.22f, 0.08f, 0.36f), Rgb(0.80f, 0.20f, 0.74f, 0.45f)}, // neon night
    {Rgb(0.02f, 0.03f, 0.08f), Rgb(0.09f, 0.13f, 0.32f), Rgb(0.18f, 0.72f, 0.95f, 0.45f)}, // the last stages, deep night
}};

int StagesInTable()
{
    try {
        return static_cast<int>(CfgMgr::Ins().GetCfg("road_new").Count());
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

int StageLook::BandCount() { return static_cast<int>(kPalettes.size()); }

int StageLook::BandOf(int stage, int stages)
{
    if (stages > 0) stage = std::min(stage, stages);
    stage = std::max(stage, 1);
    return std::min((stage - 1) / kStagesPerBand, BandCount() - 1);
}

const StageLook::Palette& StageLook::PaletteOf(int band) { return kPalettes[static_cast<std::size_t>(std::clamp(band, 0, BandCount() - 1))]; }

void StageLook::Start()
{
    cam = GetNode().GetComponent<engine::Camera>();
    stages = StagesInTable();
    shownBand = -1;
}

void StageLook::Update(float)
{
    if (!cam) return;
    const int stage = PlayerDate::ins ? PlayerDate::ins->RoadId() : 1;
    const int band = BandOf(stage, stages);
    if (band != shownBand) Show(band);
}

void StageLook::Show(int band)
{
    const Palette& p = PaletteOf(band);
    cam->backdrop.enabled = true;
    cam->backdrop.top = p.top;
    cam->backdrop.bottom = p.bottom;
    cam->backdrop.tiles = p.tiles;
    // What the clear leaves shows nowhere the backdrop draws, but keep it the
    // horizon's colour for any pass that reads it.
    cam->backgroundColor = p.bottom;
    shownBand = band;
}

} // namespace game
