#include "LevelCheck.h"

#include "game/app/GameApp.h"
#include "game/app/GameMgr.h"
#include "game/data/CfgMgr.h"
#include "game/data/DBMgr.h"
#include "game/data/PlayerDate.h"
#include "game/driving/Autopilot.h"
#include "game/driving/Player.h"
#include "game/race_ui/GameUI.h"
#include "game/ui/UIMgr.h"

#include "engine/adnet/ScriptedAdNetwork.h"
#include "engine/audio/SilentAudioDevice.h"
#include "engine/cloud/LocalCloudStore.h"
#include "engine/core/UtcClock.h"
#include "engine/platform/AdvertisingId.h"
#include "engine/scene/Node.h"
#include "engine/storage/MemoryKeyValueStore.h"

#include <chrono>
#include <stdexcept>
#include <thread>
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
    services.cloud = std::make_unique<engine::LocalCloudStore>(engine::LocalCloudStoreDef{cloudDir}, world->MainQueue());
    services.advertisingId = std::make_unique<engine::FixedAdvertisingId>("level-check");
    services.adNetwork = std::make_unique<engine::ScriptedAdNetwork>(world->MainQueue());
    services.audio = std::make_unique<engine::SilentAudioDevice>(world->Resources());
    game::InstallGameServices(*world, std::move(services));
    engine::Node& scene = game::LoadStartScene(*world);
    autopilot = &scene.CreateChild("Autopilot")->AddComponent<game::Autopilot>();

    // A fresh save starts with the tutorial race; either way the start-up
    // ends on an open screen.
    // The cloud store answers from its worker thread, so the start-up's
    // end is waited for by the game's own flag, then a little longer for
    // the first race it may schedule.
    int frames = 0;
    auto started = [] { return game::DBMgr::Ins().isInit && (Open(game::UIType::MainUI) || Open(game::UIType::GameUI)); };
    while (frames++ < kStartupFrames && !started()) {
        Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int i = 0; i < kSettleFrames; ++i) Step();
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

void LevelCheck::Step() { world->Step(kStep); }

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

RaceOutcome LevelCheck::Race(int stage, const std::string& carId)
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

    auto* hud = dynamic_cast<game::GameUI*>(game::UIMgr::ins->GetUI(game::UIType::GameUI));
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
    for (int i = 0; i < kSettleFrames && !Open(game::UIType::ResultUI) && !Open(game::UIType::ReviveUI); ++i) Step();
    EndRace();
    return out;
}

} // namespace level_check
