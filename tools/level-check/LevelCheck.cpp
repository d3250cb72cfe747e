#include "LevelCheck.h"

#include "game/app/GameApp.h"
#include "game/app/GameMgr.h"
#include "game/data/CfgMgr.h"
#include "game/data/DBMgr.h"
#include "game/data/PlayerDate.h"
#include "game/driving/Autopilot.h"
#include "game/driving/Player.h"
#include "game/race_ui/GameUI.h"
#include "game/track/RoadMgr2.h"
#include "game/ui/UIMgr.h"

#include "engine/adnet/ScriptedAdNetwork.h"
#include "engine/audio/SilentAudioDevice.h"
#include "engine/cloud/LocalCloudStore.h"
#include "engine/core/UtcClock.h"
#include "engine/platform/AdvertisingId.h"
#include "engine/scene/Node.h"
#include "engine/storage/MemoryKeyValueStore.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <stdexcept>
#include <string>

namespace level_check {
namespace {

constexpr float kStep = 1.0f / 60;
// Start-up and countdown bounds, and the longest race worth waiting for.
constexpr int kStartupFrames = 60 * 30;
constexpr int kCountdownFrames = 60 * 10;
constexpr int kRaceFrames = 60 * 300;
constexpr int kSettleFrames = 60 * 10;
// A fixed moment, so every run of the check sees the same clock.
constexpr long long kNowSeconds = 1'700'000'000;

std::filesystem::path MakeScratch()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "level-check-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("LevelCheck::LevelCheck(): no scratch folder for the cloud store");
    return pattern;
}

bool Open(game::UIType type) { return game::UIMgr::ins && game::UIMgr::ins->GetUI(type); }

} // namespace

LevelCheck::LevelCheck(const std::filesystem::path& resourceRoot) : cloudDir(MakeScratch())
{
    engine::WorldDef def;
    def.resourceRoot = resourceRoot;
    def.seed = 1;
    def.utcClock = std::make_unique<engine::ManualUtcClock>(kNowSeconds * engine::kTicksPerSecond);
    world = std::make_unique<engine::World>(std::move(def));

    game::GameServices services;
    services.headless = true;
    services.store = std::make_unique<engine::MemoryKeyValueStore>();
    // The scratch backup goes with the run: nothing is synced for it.
    services.cloud = std::make_unique<engine::LocalCloudStore>(engine::LocalCloudStoreDef{cloudDir, false}, world->MainQueue());
    services.advertisingId = std::make_unique<engine::FixedAdvertisingId>("level-check");
    services.adNetwork = std::make_unique<engine::ScriptedAdNetwork>(world->MainQueue());
    services.audio = std::make_unique<engine::SilentAudioDevice>(world->Resources());
    game::InstallGameServices(*world, std::move(services));
    engine::Node& scene = game::LoadStartScene(*world);
    autopilot = &scene.CreateChild("Autopilot")->AddComponent<game::Autopilot>();

    // A fresh save starts with the tutorial race; either way the start-up
    // ends on an open screen. The cloud store answers from its worker
    // thread; each frame waits for what it still has out (see Step), so the
    // start-up takes the same frames however busy the machine is.
    int frames = 0;
    auto started = [] { return game::DBMgr::Ins().isInit && (Open(game::UIType::MainUI) || Open(game::UIType::GameUI)); };
    while (frames++ < kStartupFrames && !started()) Step();
    // A first launch starts its tutorial race 0.7 s after the start-up.
    for (int i = 0; i < kSettleFrames && !Open(game::UIType::GameUI); ++i) Step();
    if (!game::GameMgr::ins || !game::PlayerDate::ins) throw std::runtime_error("LevelCheck::LevelCheck(): the start scene did not start");
    if (Open(game::UIType::GameUI)) EndRace();
}

LevelCheck::~LevelCheck()
{
    world.reset();
    std::error_code ignored;
    std::filesystem::remove_all(cloudDir, ignored);
}

int LevelCheck::StageCount() const { return static_cast<int>(game::CfgMgr::Ins().GetCfg("road_new").Count()); }

void LevelCheck::Step()
{
    // As the game's headless frames do: the answers to the requests of the
    // last frame run in this one.
    world->MainQueue().Jobs().Await();
    world->Step(kStep);
}

void LevelCheck::EndRace()
{
    for (game::UIType type : {game::UIType::ReviveUI, game::UIType::BoxRewardUI, game::UIType::ResultUI, game::UIType::PauseUI, game::UIType::GameUI})
        if (Open(type)) game::UIMgr::ins->CloseUI(type);
    // The garage opens behind every race; it prices its shop offer by this
    // car level, which a save that never saw the garage may hold as 0.
    if (game::PlayerDate::ins->RanBuyCarId() < 1) game::PlayerDate::ins->SetRanBuyCarId(1);
    game::GameMgr::ins->CloseGame();
    world->Time().SetTimeScale(1);
    Step();
}

void LevelCheck::StartRace(int stage, const std::string& carId)
{
    game::PlayerDate& player = *game::PlayerDate::ins;
    game::GameMgr& mgr = *game::GameMgr::ins;
    player.SetRoadId(stage);
    player.SetIsFirstIn(1);
    mgr.isRevive = false;
    mgr.StartGame(carId);
    for (int i = 0; i < kCountdownFrames && !mgr.isPlay; ++i) Step();
    if (!mgr.isPlay) {
        std::string screens;
        for (const auto& [type, node] : game::UIMgr::ins->uiDic)
            if (game::UIMgr::ins->GetUI(type)) screens += std::string(game::UITypeName(type)) + " ";
        throw std::runtime_error("LevelCheck::Race(): stage " + std::to_string(stage) + " with car " + carId +
                                 " never reached \"Go!\" (open: " + screens + ", time scale " +
                                 std::to_string(world->Time().TimeScale()) + ")");
    }
}

RaceOutcome LevelCheck::Race(int stage, const std::string& carId)
{
    game::PlayerDate& player = *game::PlayerDate::ins;
    game::GameMgr& mgr = *game::GameMgr::ins;
    const auto wallStart = std::chrono::steady_clock::now();
    StartRace(stage, carId);

    auto* hud = game::UIMgr::ins->GetUI<game::GameUI>();
    if (!hud) throw std::runtime_error("LevelCheck::Race(): no race HUD");
    RaceOutcome out;
    out.floorsTotal = hud->roadCountNumTotal;
    const double start = world->Time().Time();
    for (int i = 0; i < kRaceFrames; ++i) {
        Step();
        const game::Player* car = mgr.player;
        if (car->isFinish() || player.RoadId() == stage + 1) {
            out.won = true;
            break;
        }
        // A fall: the car is down, or the race has handed over to the
        // revive or result screen.
        if (!mgr.isPlay || car->isDie()) break;
    }
    out.floors = hud->roadCountNum;
    out.seconds = world->Time().Time() - start;
    // Let the race end as it does for a player, on its revive or result
    // screen: what it still has scheduled must not spill into the next one.
    for (int i = 0; i < kSettleFrames && !Open(game::UIType::ResultUI) && !Open(game::UIType::BoxRewardUI) &&
                    !Open(game::UIType::ReviveUI);
         ++i)
        Step();
    EndRace();
    out.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return out;
}

} // namespace level_check

namespace level_check {
namespace {

// Seconds a car has to drive on after its turn to count as through the
// corner, and the most a turn may take.
constexpr int kDriveOnFrames = 36;
constexpr int kTurnFrames = 60 * 3;
// Presses are tried from this far before the corner's centre to this far past it.
constexpr float kScanBefore = 30;
constexpr float kScanAfter = 8;
// Half the width of a run: the car's middle must stay within it.
constexpr float kHalfRun = 5;
// Metres below the corner's floor at which a car has fallen.
constexpr float kFallen = 0.5f;

} // namespace

PressWindow LevelCheck::MeasurePressWindow(int stage, const std::string& carId)
{
    game::GameMgr& mgr = *game::GameMgr::ins;
    autopilot->SetEnabled(false);
    struct Restore {
        game::Autopilot* pilot;
        ~Restore() { pilot->SetEnabled(true); }
    } restore{autopilot};

    // Where the car is along the run into the corner: metres before its centre.
    std::vector<game::Autopilot::Corner> corners;
    auto before = [&](const engine::Vec3& at) {
        const auto& c = corners.front();
        return c.toLeftRunning ? at.z - c.centre.z : at.x - c.centre.x;
    };

    // One run without a press finds the frames worth trying.
    StartRace(stage, carId);
    game::Autopilot::FindCorners(game::RoadMgr2::Ins().floorList, corners);
    PressWindow out;
    if (corners.empty()) {
        EndRace();
        return out;
    }
    const game::Autopilot::Corner corner = corners.front();
    int first = -1, last = -1;
    for (int frame = 0; frame < kRaceFrames && mgr.isPlay; ++frame) {
        const float d = before(mgr.player->GetNode().Position());
        if (first < 0 && d <= kScanBefore) {
            first = frame;
            out.speed = mgr.player->CurMoveSpeed();
        }
        if (d <= -kScanAfter) {
            last = frame;
            break;
        }
        Step();
    }
    EndRace();
    if (first < 0 || last < 0) return out;

    int runStart = -1, bestStart = -1, bestLength = 0;
    std::vector<float> pressedAt(static_cast<std::size_t>(last - first + 1));
    for (int press = first; press <= last; ++press) {
        StartRace(stage, carId);
        for (int i = 0; i < press; ++i) Step();
        game::Player& car = *mgr.player;
        auto* hud = game::UIMgr::ins->GetUI<game::GameUI>();
        pressedAt[static_cast<std::size_t>(press - first)] = before(car.GetNode().Position());
        if (std::getenv("DG_PRESS_DEBUG"))
            std::fprintf(stderr, "pressing at %.2f in state %d y %.4f pitch %.4f RoadCount %d\n", pressedAt[static_cast<std::size_t>(press - first)],
                         static_cast<int>(car.m_eState), car.GetNode().Position().y, car.GetNode().EulerAngles().x, car.RoadCount);
        if (corner.toLeftRunning) hud->RightDrift();
        else hud->LeftDirt();
        for (int i = 0; i < kTurnFrames && (car.m_eState == game::CarState::DriftLeft || car.m_eState == game::CarState::DriftRight); ++i)
            Step();
        if (corner.toLeftRunning) hud->LeftDirtUp();
        else hud->RightDriftUp();
        for (int i = 0; i < kDriveOnFrames && mgr.isPlay; ++i) Step();
        const engine::Vec3 at = car.GetNode().Position();
        const float lateral = corner.toLeftRunning ? at.z - corner.centre.z : at.x - corner.centre.x;
        // Still up on the track with its middle over the run (a moment in the
        // air over a seam is no fall).
        const bool through = mgr.isPlay && !car.isDie() && at.y > corner.centre.y - kFallen && std::fabs(lateral) < kHalfRun;
        if (std::getenv("DG_PRESS_DEBUG"))
            std::fprintf(stderr, "press %.2f: state %d at %.2f %.2f %.2f lateral %.2f live %d\n",
                         pressedAt[static_cast<std::size_t>(press - first)], static_cast<int>(car.m_eState), at.x, at.y, at.z,
                         lateral, mgr.isPlay);
        EndRace();
        if (through) {
            if (runStart < 0) runStart = press;
            if (press - runStart + 1 > bestLength) {
                bestLength = press - runStart + 1;
                bestStart = runStart;
            }
        } else {
            runStart = -1;
        }
    }
    if (bestLength == 0) return out;
    out.found = true;
    out.seconds = bestLength * static_cast<double>(kStep);
    out.earliest = pressedAt[static_cast<std::size_t>(bestStart - first)];
    out.latest = pressedAt[static_cast<std::size_t>(bestStart + bestLength - 1 - first)];
    return out;
}

} // namespace level_check
