/*
 * Builds the game in an SDL window from a fixed save and a fixed clock, then steps it by frames of
 * equal length so that garage and race scenes can be measured. The constructor leaves the garage
 * open and notes one car on the board for the merge flight. A race goes from StartRace through
 * Frame, while RaceLive holds, to EndRace, which closes the race again; KeepGarageBusy needs the
 * garage open.
 */
#include "RenderedGame.h"

#include "bench/LongestStage.h"
#include "support/StartSceneGame.h"

#include "game/app/GameApp.h"
#include "engine/loop/FrameLoop.h"
#include "game/app/GameMgr.h"
#include "game/data/DBMgr.h"
#include "game/data/PlayerDate.h"
#include "game/driving/Autopilot.h"
#include "game/driving/Player.h"
#include "game/garage/CarItem.h"
#include "game/garage/FlyCombineImg.h"
#include "game/garage/FlyGold.h"
#include "game/garage/MainUI.h"
#include "game/ui/UIMgr.h"

#include "engine/adnet/ScriptedAdNetwork.h"
#include "engine/audio/SilentAudioDevice.h"
#include "engine/cloud/LocalCloudStore.h"
#include "engine/core/Log.h"
#include "engine/core/UtcClock.h"
#include "engine/gui/RectTransform.h"
#include "engine/platform/AdvertisingId.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/render/GlRenderer.h"
#include "engine/scene/Node.h"
#include "engine/storage/MemoryKeyValueStore.h"
#include "engine/world/World.h"

#include <GLES3/gl3.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

namespace renderbench {
namespace {

constexpr double kFrame = 1.0 / 60;
// The game's clock and the save's times both come from this one value, so a run does not depend on
// the real date.
constexpr std::int64_t kNow = 1'700'000'000;
const char* const kRaceCar = "30";

bool Open(game::UIType type) { return game::UIMgr::ins && game::UIMgr::ins->GetUI(type); }

// A player well into the game: every slot open, eleven cars (one pair) and a
// gift box on the board, plenty of gold, no offline earnings waiting.
std::unique_ptr<engine::MemoryKeyValueStore> MidGameSave()
{
    auto store = std::make_unique<engine::MemoryKeyValueStore>();
    store->SetString("UserId", std::to_string(kNow - 86'400));
    store->SetFloat("Gold", 123'456'789.0f);
    store->SetFloat("Diamond", 250.0f);
    store->SetFloat("VideoGetGold", 0.0f);
    store->SetInt("UnlockCarLevel", 30);
    // Twelve slots split by bars: the two 4s are the pair, and the closing 0 is the slot with no
    // car.
    store->SetString("PosCarId", "4|4|5|6|7|8|9|10|11|12|3|0");
    store->SetInt("RoadId", 9);
    store->SetString("CarModelId", "12");
    store->SetInt("RanBuyCarId", 3);
    store->SetInt("CarAllLevel", 300);
    // Equal to the clock handed to the game, so the time away comes to 0 s.
    store->SetString("LastOutTime", std::to_string(kNow));
    store->SetInt("PhyNum", 30);
    store->SetFloat("SpeedDoubleSeconds", 0.0f);
    store->SetFloat("SpeedThreeSecods", 0.0f);
    store->SetInt("SpeedIsAllDay", 0);
    store->SetFloat("OffLineGetGold", 0.0f);
    store->SetInt("CarPosUnlockLevel", 8);
    store->SetInt("IsFirstIn", 1);
    store->Commit();
    return store;
}

} // namespace

RenderedGame::RenderedGame(int width, int height)
{
    engine::log::SetConsoleLevel(engine::log::Level::Error);

    engine::SdlPlatformDef window;
    window.width = width;
    window.height = height;
    window.resizable = false;
    platform = std::make_unique<engine::SdlPlatform>(window);
    // The window system may grant another size than the one asked for, and figures for different
    // pixel counts cannot be compared.
    const auto drawable = platform->DrawableSize();
    if (drawable.width != width || drawable.height != height)
        throw engine::PlatformError("RenderedGame::RenderedGame(): asked for a " + std::to_string(width) + "x" + std::to_string(height) +
                                    " drawable, got " + std::to_string(drawable.width) + "x" + std::to_string(drawable.height));
    auto renderer = std::make_unique<engine::GlRenderer>();

    game_test::StartSceneDef def;
    def.resourceRoot = DG_RES_DIR;
    def.nowSeconds = kNow;
    def.services.store = MidGameSave();
    def.services.adId = "render-bench";
    // The ad network needs the World's main queue, so it is built in this callback, once a World
    // exists.
    def.moreServices = [](engine::World& w, game::GameServices& services) {
        services.adNetwork = std::make_unique<engine::ScriptedAdNetwork>(w.MainQueue());
    };
    // Moves the local renderer into the loop through a reference, so this can run only once and
    // only before the constructor returns.
    def.beforeScene = [&](engine::World& w) { loop = std::make_unique<engine::FrameLoop>(w, *platform, std::move(renderer)); };
    def.autopilot = true;
    game = std::make_unique<game_test::StartSceneGame>(std::move(def));
    world = &game->World();
    // The storage start-up's cloud answer comes from a worker thread. The
    // frames that wait for it take no game time, so what follows (the
    // turning model, the coins) is the same picture in every run.
    for (int i = 0; i < 30'000 && !(game::DBMgr::Ins().isInit && game::MainUI::Opened()); ++i) {
        // Each of the 30,000 rounds sleeps at least 1 ms, which gives the worker 30 s or more of
        // real time.
        loop->Frame(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!game::MainUI::Opened()) throw std::runtime_error("RenderedGame::RenderedGame(): the garage never opened");
    stage = bench::LongestStage();
    game::MainUI& main = *game::MainUI::Opened();
    for (std::size_t i = 0; i < main.PosNode(2)->ChildCount(); ++i)
        if (auto* car = main.PosNode(2)->Child(i)->GetComponent<game::CarItem>()) mergeTarget = car;
    // KeepGarageBusy dereferences this pointer without a check, so a board lacking the car has to
    // fail here.
    if (!mergeTarget) throw std::runtime_error("RenderedGame::RenderedGame(): no car on slot 2 of the restored board");
}

// The loop was built on the World and the platform, so it goes first, then the game that provides
// the World, and the window last.
RenderedGame::~RenderedGame()
{
    if (loop) loop->Shutdown();
    loop.reset();
    game.reset();
    platform.reset();
}

void RenderedGame::Frame()
{
    loop->Frame(kFrame);
    // The swap already waits for llvmpipe to finish the back buffer (it reads
    // it to hand it to the X server); this makes sure nothing of the frame
    // is still in flight when the clock stops, on any driver.
    glFinish();
}

void RenderedGame::StartRace()
{
    // Stage and PhyNum are set anew for each race, so an earlier race cannot change the starting
    // point. The wait below runs at most 600 frames, 10 s at 1/60 s each.
    game::PlayerDate::ins->SetRoadId(stage);
    game::PlayerDate::ins->SetPhyNum(30);
    game::GameMgr::ins->isRevive = false;
    game::GameMgr::ins->StartGame(kRaceCar);
    for (int i = 0; i < 600 && !game::GameMgr::ins->isPlay; ++i) Frame();
    if (!game::GameMgr::ins->isPlay) throw std::runtime_error("RenderedGame::StartRace(): the race never started");
}

bool RenderedGame::RaceLive() const
{
    const game::GameMgr& mgr = *game::GameMgr::ins;
    return mgr.isPlay && mgr.player && !mgr.player->isFinish();
}

void RenderedGame::EndRace()
{
    // Up to 600 frames for a result or revive screen to show, fewer if the player is gone. Running
    // out is no error: whichever of the four screens is open gets closed below.
    for (int i = 0; i < 600 && !Open(game::UIType::ResultUI) && !Open(game::UIType::ReviveUI) && game::GameMgr::ins->player; ++i) Frame();
    for (game::UIType t : {game::UIType::ReviveUI, game::UIType::ResultUI, game::UIType::PauseUI, game::UIType::GameUI})
        if (Open(t)) game::UIMgr::ins->CloseUI(t);
    game::GameMgr::ins->CloseGame();
    world->Time().SetTimeScale(1);
    Frame();
}

void RenderedGame::KeepGarageBusy()
{
    game::MainUI* main = game::MainUI::Opened();
    if (!main) throw std::runtime_error("RenderedGame::KeepGarageBusy(): the garage is not open");
    // Each effect is restarted only when its last run is over, so frequent calls keep both going
    // without piling them up.
    if (!main->flyCombineImg->isOpen)
        main->SetFlyImgId(engine::EnsureRectTransform(mergeTarget->GetNode()), mergeTarget->id, *mergeTarget);
    bool flying = false;
    for (const game::FlyGold* coin : main->flyGoldList) flying = flying || coin->GetNode().ActiveSelf();
    if (!flying) main->ShowFlyGold(true);
}

void RenderedGame::Screenshot(const std::filesystem::path& file)
{
    // A swap leaves the back buffer's contents undefined, so the state is drawn again before the
    // capture.
    loop->Draw();
    loop->GetRenderer()->Screenshot(file);
}

const engine::RenderStats& RenderedGame::Stats() const { return loop->GetRenderer()->Stats(); }

} // namespace renderbench

