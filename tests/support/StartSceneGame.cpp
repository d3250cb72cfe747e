/*
 * Builds a World, fills the service slots the caller left empty, installs them and loads the start
 * scene, in that order because the cloud store and audio device need the World and the scene comes
 * up with its services in place. The constructor steps no frame, so callers can still adjust the
 * scene before Step or RunStartUp sets it going.
 */
#include "support/StartSceneGame.h"

#include "game/app/GameMain.h"
#include "game/data/DBMgr.h"
#include "game/driving/Autopilot.h"
#include "game/ui/UIMgr.h"

#include "engine/audio/SilentAudioDevice.h"
#include "engine/cloud/LocalCloudStore.h"
#include "engine/platform/AdvertisingId.h"
#include "engine/scene/Node.h"
#include "engine/storage/MemoryKeyValueStore.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <utility>

namespace game_test {
namespace {

std::filesystem::path MakeScratch()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "dg-start-scene-XXXXXX").string();
    // mkdtemp replaces the X's inside pattern itself, so the string returned below is the real
    // folder's path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("StartSceneGame: cannot make " + pattern);
    return pattern;
}

} // namespace

StartSceneGame::StartSceneGame(StartSceneDef def)
{
    engine::WorldDef worldDef;
    worldDef.resourceRoot = def.resourceRoot.empty() ? std::filesystem::path(DG_START_SCENE_RES_DIR) : def.resourceRoot;
    worldDef.seed = def.seed;
    if (def.utcClock) {
        worldDef.utcClock = std::move(def.utcClock);
    } else if (!def.systemClock) {
        auto manual = std::make_unique<engine::ManualUtcClock>(def.nowSeconds * engine::kTicksPerSecond);
        // The World owns the clock; this plain pointer is only for tests to move the time, and
        // stays null in the other two cases.
        clock = manual.get();
        worldDef.utcClock = std::move(manual);
    }
    world = std::make_unique<engine::World>(std::move(worldDef));

    game::GameServices services = std::move(def.services);
    services.headless = true;
    // Runs ahead of the defaults below, so a service set here is kept and its test version is
    // never made.
    if (def.moreServices) def.moreServices(*world, services);
    if (!services.store && services.dataDir.empty()) services.store = std::make_unique<engine::MemoryKeyValueStore>();
    if (!services.cloud) {
        std::filesystem::path cloudDir = def.cloudDir;
        if (cloudDir.empty()) cloudDir = (scratch = MakeScratch()) / "cloud";
        services.cloud = std::make_unique<engine::LocalCloudStore>(engine::LocalCloudStoreDef{cloudDir}, world->MainQueue());
    }
    if (!services.advertisingId)
        services.advertisingId = std::make_unique<engine::FixedAdvertisingId>(services.adId.empty() ? kTestAdId : services.adId);
    if (!services.audio) services.audio = std::make_unique<engine::SilentAudioDevice>(world->Resources());
    game::InstallGameServices(*world, std::move(services));
    if (def.beforeScene) def.beforeScene(*world);

    scene = &game::LoadStartScene(*world);
    if (!def.boot) {
        game::GameMain* boot = scene->GetComponentInChildren<game::GameMain>(true);
        if (!boot) throw std::runtime_error("StartSceneGame: the start scene has no GameMain");
        boot->SetEnabled(false);
    }
    if (def.autopilot) pilot = &scene->CreateChild("Autopilot")->AddComponent<game::Autopilot>();
}

StartSceneGame::~StartSceneGame()
{
    // Members are destroyed only after this body, so without the explicit reset the folder would
    // go while the World still lived.
    world.reset();
    if (!scratch.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }
}

void StartSceneGame::Step(int frames, float dt)
{
    for (int i = 0; i < frames; ++i) world->Step(dt);
}

bool StartSceneGame::StartedUp()
{
    const bool open = game::UIMgr::ins &&
                      (game::UIMgr::ins->GetUI(game::UIType::MainUI) || game::UIMgr::ins->GetUI(game::UIType::GameUI));
    // The save is asked about only once a screen is open, so DBMgr::Ins() is not called before
    // then.
    return open && game::DBMgr::Ins().isInit;
}

bool StartSceneGame::RunStartUp(int maxFrames)
{
    // Checked before each frame: a game already started takes no step, and maxFrames = 0 only
    // reports the state.
    for (int i = 0; i < maxFrames && !StartedUp(); ++i) {
        Step();
        // Real time, not game time: the default 3600 frames sleep at least 3.6 seconds before
        // giving up.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return StartedUp();
}

} // namespace game_test
