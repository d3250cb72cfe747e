#include "RaceSoak.h"

#include "SoakGame.h"

#include "game/app/GameMgr.h"
#include "game/data/CfgMgr.h"
#include "game/data/PlayerDate.h"
#include "game/driving/Autopilot.h"
#include "game/driving/Player.h"
#include "game/garage/MainUI.h"
#include "game/race_ui/GameUI.h"
#include "game/race_ui/ResultUI.h"
#include "game/track/RoadMgr2.h"

#include "engine/gui/Text.h"
#include "engine/scene/Node.h"
#include "engine/storage/KeyValueStore.h"

#include <string>

namespace soak {
namespace {

using game::UIType;

// Bounds on each step, in frames: the countdown (with the tutorial overlay
// tapped), the race itself, and the way from a fall or the end floor to the
// result screen (revive countdown, fireworks, reward box).
constexpr std::int64_t kCountdownFrames = 60 * 15;
constexpr std::int64_t kRaceFrames = 60 * 600;
// A second in the garage between races, as a player takes to press play.
constexpr std::int64_t kGarageFrames = 60;

std::string Where(int stage, int car) { return "stage " + std::to_string(stage) + " with car " + std::to_string(car); }

} // namespace

RaceSoak::RaceSoak(SoakGame& game) : game(game) {}

int RaceSoak::StageCount() const { return static_cast<int>(game::CfgMgr::Ins().GetCfg("road_new").Count()); }
int RaceSoak::CarCount() const { return static_cast<int>(game::CfgMgr::Ins().GetCfg("car_attr").Count()); }

int RaceSoak::StageOf(int i) const { return i % stages + 1; }
int RaceSoak::CarOf(int i) const { return (i + i / stages) % cars + 1; }
int RaceSoak::FallsOf(int i)
{
    switch (i % 20) {
    case 9: return 1;
    case 19: return 2;
    default: return 0;
    }
}

void RaceSoak::Prepare()
{
    stages = StageCount();
    cars = CarCount();
    if (stages < 1 || cars < 1) throw SoakFailure("RaceSoak::Prepare(): the tables hold no stage or no car");
    if (game.Open(UIType::GameUI)) {
        // A first launch: the tutorial race, its overlay tapped away.
        auto* hud = dynamic_cast<game::GameUI*>(game.Screen(UIType::GameUI));
        if (!hud || !hud->guideBtn || !hud->guideBtn->ActiveInHierarchy())
            throw SoakFailure("RaceSoak::Prepare(): the first launch's race shows no tutorial overlay");
        game.Tap(*hud->guideBtn);
        if (!game.RunUntil([] { return game::GameMgr::ins->isPlay; }, kCountdownFrames))
            throw SoakFailure("RaceSoak::Prepare(): the tutorial race never reached \"Go!\"");
        Finish("the tutorial race", 0);
    }
    if (!game.Open(UIType::MainUI)) throw SoakFailure("RaceSoak::Prepare(): the start-up ended outside the garage (open: " + game.OpenScreens() + ")");

    game::GameMgr& mgr = *game::GameMgr::ins;
    game::RoadMgr2& track = game::RoadMgr2::Ins();
    track.trackRoot = mgr.roads;
    // Each track stands for a frame, as a race would show it: a pooled
    // floor makes its physics body the first time it is active.
    mgr.roads->SetActive(true);
    for (int s = 1; s <= stages; ++s) {
        track.CreateRoad(s);
        game.Frame();
    }
    track.ClearFloor();
    mgr.roads->SetActive(false);
    game.RunUntil([] { return false; }, kGarageFrames);
}

bool RaceSoak::Race(int stage, int carLevel, int falls)
{
    const std::string where = Where(stage, carLevel);
    if (!game.Open(UIType::MainUI) || game.Open(UIType::GameUI))
        throw SoakFailure("RaceSoak::Race(): " + where + ": not in the garage (open: " + game.OpenScreens() + ")");
    game::PlayerDate& player = *game::PlayerDate::ins;
    game::GameMgr& mgr = *game::GameMgr::ins;
    player.SetRoadId(stage);
    const std::string car = std::to_string(carLevel);
    // The chooser's way: the model stand shows the car, which makes it the race car.
    game::MainUI::SelectCarModel(car);
    if (player.CarModelId() != car)
        throw SoakFailure("RaceSoak::Race(): " + where + ": choosing the car left car " + player.CarModelId() + " chosen");

    const std::int64_t start = game.Frames();
    game.Click(UIType::MainUI, "beginBtn");
    if (!game.Open(UIType::GameUI) || !mgr.player)
        throw SoakFailure("RaceSoak::Race(): " + where + ": the play button opened no race (open: " + game.OpenScreens() + ")");
    if (!game.RunUntil([&mgr] { return mgr.isPlay; }, kCountdownFrames))
        throw SoakFailure("RaceSoak::Race(): " + where + " never reached \"Go!\" (open: " + game.OpenScreens() + ")");
    if (const auto it = mgr.carList.find(car); it == mgr.carList.end() || mgr.carPlayer != it->second)
        throw SoakFailure("RaceSoak::Race(): " + where + ": another car is racing");

    const bool won = Finish(where.c_str(), falls);
    if (won && player.RoadId() != stage + 1)
        throw SoakFailure("RaceSoak::Race(): " + where + " was won but the next stage is " + std::to_string(player.RoadId()));
    tally.frames += game.Frames() - start;
    ++tally.races;
    if (won) ++tally.wins;
    else ++tally.losses;

    game.RunUntil([] { return false; }, kGarageFrames);
    game.Background();
    if (game.GetWorld().GetService<engine::KeyValueStore>().HasUncommittedChanges())
        throw SoakFailure("RaceSoak::Race(): " + where + ": the save after the race did not reach the disk");
    return won;
}

bool RaceSoak::Finish(const char* what, int falls)
{
    game::GameMgr& mgr = *game::GameMgr::ins;
    game::Autopilot& pilot = game.Pilot();
    bool askedRevive = false;
    int fallen = 0;
    const bool ended = game.RunUntil(
        [&] {
            const auto* hud = dynamic_cast<const game::GameUI*>(game.Screen(UIType::GameUI));
            // Let go on a straight past 60 % of the track: the car runs off
            // at the next corner.
            if (fallen < falls && pilot.Enabled() && mgr.isPlay && hud && !hud->isCountDown && mgr.player &&
                mgr.player->IsMoveState() && hud->roadCountNum * 5 > hud->roadCountNumTotal * 3) {
                pilot.SetEnabled(false);
                ++fallen;
            }
            if (!askedRevive && game.Open(UIType::ReviveUI)) {
                askedRevive = true;
                ++tally.reviveOffers;
                game.Click(UIType::ReviveUI, "revBtn");
            }
            // Back at the wheel once the revive has put the car on the
            // track again, unless this race is to fall twice.
            if (!pilot.Enabled() && fallen == falls && falls < 2 && mgr.isRevive && mgr.isPlay && !game.Open(UIType::ReviveUI)) {
                pilot.Reset();
                pilot.SetEnabled(true);
            }
            if (game.Open(UIType::BoxRewardUI)) game.Click(UIType::BoxRewardUI, "CloseBtn");
            return game.Open(UIType::ResultUI);
        },
        kRaceFrames);
    if (!pilot.Enabled()) {
        pilot.Reset();
        pilot.SetEnabled(true);
    }
    if (!ended)
        throw SoakFailure(std::string("RaceSoak::Race(): ") + what + " reached no result screen within " +
                          std::to_string(kRaceFrames / 60) + " s (open: " + game.OpenScreens() + ")");
    if (mgr.isRevive) ++tally.revived;

    const auto* result = dynamic_cast<const game::ResultUI*>(game.Screen(UIType::ResultUI));
    if (!result || !result->desSFText) throw SoakFailure(std::string("RaceSoak::Race(): ") + what + ": the result screen has no verdict");
    const std::string& verdict = result->desSFText->GetText();
    if (verdict != "Win" && verdict != "Failed")
        throw SoakFailure(std::string("RaceSoak::Race(): ") + what + ": the result screen says \"" + verdict + "\"");
    // A win's panel takes its award and leaves; a loss's panel goes back.
    const bool won = verdict == "Win";
    game.Click(UIType::ResultUI, won ? "getBtn" : "backBtn");
    if (!game.Open(UIType::MainUI) || game.Open(UIType::GameUI) || game.Open(UIType::ResultUI) || mgr.isPlay)
        throw SoakFailure(std::string("RaceSoak::Race(): ") + what + ": the result screen did not return to the garage (open: " +
                          game.OpenScreens() + ")");
    if (!game::RoadMgr2::Ins().floorList.empty())
        throw SoakFailure(std::string("RaceSoak::Race(): ") + what + ": the track still stands in the garage");
    return won;
}

} // namespace soak
