/*
 * Builds the start scene with its services, steps it frame by frame on a simulated clock, and
 * turns taps and drags into pointer events. The constructor hands its callbacks to StartSceneGame,
 * then borrows the world, clock and autopilot from it, so these pointers last as long as that
 * object does. Frame() is what moves time: RunUntil() and WaitForStartUp() are loops around it,
 * while taps, drags and Background() act between frames.
 */
#include "SoakGame.h"

#include "SoakAdNetwork.h"

#include "support/StartSceneGame.h"

#include "game/ads/RewardedVideoService.h"
#include "game/app/GameApp.h"
#include "game/data/DBMgr.h"
#include "game/driving/Autopilot.h"
#include "game/ui/UIBase.h"
#include "game/ui/UIMgr.h"

#include "engine/audio/SilentAudioDevice.h"
#include "engine/cloud/LocalCloudStore.h"
#include "engine/core/UtcClock.h"
#include "engine/gui/Button.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/UiSystem.h"
#include "engine/loop/FrameLoop.h"
#include "engine/platform/AdvertisingId.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/render/GlRenderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <chrono>
#include <thread>

namespace soak {
namespace {

constexpr std::int64_t kStartUpFrames = 60 * 30;

engine::Vec2 Centre(const engine::Node& node)
{
    auto* rect = node.GetComponent<engine::RectTransform>();
    engine::Vec2 corners[4];
    if (!rect || !rect->GetScreenCorners(corners))
        throw SoakFailure("SoakGame::Tap(): \"" + node.Name() + "\" is not on the screen");
    // Corners 0 and 2 are taken as opposite ones, so their midpoint is the centre: (100, 200) and
    // (300, 260) give (200, 230).
    return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
}

// The UI system of the World the node is in.
engine::UiSystem& Ui(const engine::Node& node)
{
    engine::UiSystem* ui = engine::UiSystem::Find(node.GetScene().FindWorld());
    if (!ui) throw SoakFailure("SoakGame: the World has no UI system");
    // Widgets placed this frame get their rectangles before the finger lands.
    ui->Layout();
    return *ui;
}

} // namespace

SoakGame::SoakGame(const SoakGameDef& def) : startTicks(def.startSeconds * engine::kTicksPerSecond)
{
    // Has to exist before StartSceneGame is made, because the beforeScene callback tests it to
    // decide whether to build a frame loop.
    if (def.windowed) platform = std::make_unique<engine::SdlPlatform>();
    game_test::StartSceneDef sceneDef;
    sceneDef.resourceRoot = def.resourceRoot;
    sceneDef.seed = def.seed;
    // The same second that startTicks is made from, so the first Frame() carries the clock on from
    // here without a jump.
    sceneDef.nowSeconds = def.startSeconds;
    // No store given: the game opens its own SQLite save in dataDir.
    sceneDef.services.dataDir = def.dataDir;
    sceneDef.services.adId = "00000000-0000-4000-8000-00000000500a";
    sceneDef.cloudDir = def.cloudDir;
    sceneDef.moreServices = [this](engine::World& w, game::GameServices& services) {
        auto network = std::make_unique<SoakAdNetwork>(w.MainQueue());
        // Taken before the move, which leaves network null. The services own the object; ads only
        // points to it.
        ads = network.get();
        services.adNetwork = std::move(network);
    };
    // The free coins panel's own video service watches its videos to the
    // end as well, instead of waiting on a test ad's close button.
    sceneDef.beforeScene = [this](engine::World& w) {
        const engine::AdSettings coinsAds = game::RewardedVideoService::LoadSettings();
        // A second network with counts of its own: videos watched through this service do not show
        // in Ads().VideosWatched().
        w.SetService(std::make_unique<game::RewardedVideoService>(w, std::make_unique<SoakAdNetwork>(w.MainQueue()), coinsAds))
            .Init();
        // Before the scene, as the launcher does: the UI lays out for the
        // window from the first frame on.
        if (platform) loop = std::make_unique<engine::FrameLoop>(w, *platform, std::make_unique<engine::GlRenderer>());
    };
    sceneDef.autopilot = true;
    game = std::make_unique<game_test::StartSceneGame>(std::move(sceneDef));
    world = &game->World();
    utc = game->Clock();
    pilot = game->Pilot();
}

SoakGame::~SoakGame()
{
    // The quit listeners need the whole World, so they run first. The loop was built on a
    // reference to that World and goes before the game; the platform, declared first among the
    // owning members, is destroyed last.
    world->App().NotifyQuit();
    loop.reset();
    game.reset();
}

std::int64_t SoakGame::NowSeconds() const { return utc->NowTicks() / engine::kTicksPerSecond; }

void SoakGame::Frame()
{
    if (loop) loop->Frame(kFrame);
    else world->Step(kFrame);
    // Counted before the clock is set, so the clock shows the end of this frame: after 90 frames
    // it stands 1.5 s past the start.
    ++frames;
    // Exact ticks from the frame count: adding 1/60 s each frame would
    // drift by a third of a second a day.
    utc->SetTicks(startTicks + frames * engine::kTicksPerSecond / 60);
}

bool SoakGame::RunUntil(const std::function<bool()>& done, std::int64_t maxFrames)
{
    // The condition is tested before each frame and once more after the last, so one that already
    // holds costs no frame. One that is always false runs exactly maxFrames, which makes a plain
    // wait.
    for (std::int64_t i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        Frame();
    }
    return done();
}

void SoakGame::WaitForStartUp()
{
    const auto started = [this] {
        return game::DBMgr::Ins().isInit && (Open(game::UIType::MainUI) || Open(game::UIType::GameUI));
    };
    for (std::int64_t i = 0; i < kStartUpFrames && !started(); ++i) {
        Frame();
        // Frames can pass much faster than real time, while the cloud store's worker thread does
        // not. The pause gives it time to answer: over all 1800 frames it adds up to at least 1.8
        // s.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!started())
        throw SoakFailure("SoakGame::WaitForStartUp(): the storage start-up did not finish within 30 s (open: " + OpenScreens() + ")");
}

game::UIBase* SoakGame::Screen(game::UIType type) const { return game::UIMgr::ins ? game::UIMgr::ins->GetUI(type) : nullptr; }

std::string SoakGame::OpenScreens() const
{
    std::string names;
    for (int t = 0; t < game::kUITypeCount; ++t) {
        const auto type = static_cast<game::UIType>(t);
        if (!Open(type)) continue;
        if (!names.empty()) names += ", ";
        names += game::UITypeName(type);
    }
    return names.empty() ? "none" : names;
}

void SoakGame::Tap(const engine::Node& node)
{
    const engine::Vec2 at = Centre(node);
    engine::UiSystem& ui = Ui(node);
    ui.PointerDown(at);
    ui.PointerUp(at);
}

void SoakGame::Drag(const engine::Node& from, const engine::Node& to)
{
    const engine::Vec2 start = Centre(from);
    const engine::Vec2 end = Centre(to);
    engine::UiSystem& ui = Ui(from);
    ui.PointerDown(start);
    // A short first step, about 42 units along the diagonal, starts the drag close to where the
    // finger went down; the next move then carries it to the target in one go.
    ui.PointerMove({start.x + 30, start.y + 30});
    ui.PointerMove(end);
    ui.PointerUp(end);
}

void SoakGame::Click(game::UIType screen, std::string_view name)
{
    game::UIBase* ui = Screen(screen);
    if (!ui)
        throw SoakFailure("SoakGame::Click(): " + std::string(game::UITypeName(screen)) + " is not open (open: " + OpenScreens() + ")");
    engine::Node* node = game::UIBase::FindTf(ui->GetNode(), name);
    if (!node || !node->GetComponent<engine::Button>() || !node->ActiveInHierarchy())
        throw SoakFailure("SoakGame::Click(): " + std::string(game::UITypeName(screen)) + " shows no button \"" + std::string(name) + "\"");
    // The tap goes by position, so something lying over the button can take it instead;
    // UnderFinger() tells what is there.
    Tap(*node);
}

std::string SoakGame::UnderFinger(game::UIType screen, std::string_view name)
{
    game::UIBase* ui = Screen(screen);
    engine::Node* node = ui ? game::UIBase::FindTf(ui->GetNode(), name) : nullptr;
    if (!node) return "nothing (no such node)";
    engine::Node* hit = Ui(*node).RaycastTop(Centre(*node));
    if (!hit) return "nothing";
    std::string path = hit->Name();
    // Walks up to the root, putting each parent in front: a hit on c inside b inside a reads
    // "a/b/c".
    for (const engine::Node* up = hit->Parent(); up; up = up->Parent()) path = up->Name() + "/" + path;
    return "\"" + path + "\"";
}

void SoakGame::Background()
{
    // No frame runs between the two calls, so neither the frame count nor the UTC clock moves, and
    // a caller can check the save as soon as this returns.
    world->App().SetPaused(true);
    world->App().SetPaused(false);
}

} // namespace soak
