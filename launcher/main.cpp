// drift-garage: parses the command line, builds the World and runs frames.

#include "launcher/LaunchSession.h"
#include "launcher/Options.h"
#include "launcher/SaveFolderClaim.h"
#include "launcher/StopSignals.h"

#include "game/app/AtlasPrefetch.h"
#include "game/app/GameApp.h"
#include "game/app/GameAutomation.h"
#include "game/app/InteractiveScreen.h"
#include "game/driving/Autopilot.h"

#include "engine/automation/LineChannel.h"
#include "engine/core/Log.h"
#include "engine/core/UtcClock.h"
#include "engine/loop/FrameLoop.h"
#include "engine/platform/DisplayCheck.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/platform/MainLoop.h"
#include "engine/platform/ProcessClock.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/render/GlRenderer.h"
#if defined(__EMSCRIPTEN__)
#include "engine/platform/web/WebAutomation.h"
#include "engine/platform/web/WebPlatform.h"
#endif
#include "engine/scene/Node.h"
#include "engine/world/World.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <malloc.h>
#include <memory>
#include <optional>
#include <string_view>

namespace {

constexpr double kHeadlessStep = 1.0 / 60.0;
#if defined(__EMSCRIPTEN__)
constexpr bool kInBrowser = true;
#else
constexpr bool kInBrowser = false;
#endif

std::uint64_t SeedFrom(const LaunchOptions& options)
{
    if (options.seedGiven) return options.seed;
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// One line on stdout for start-up timing; a parent that noted the monotonic
// clock before starting this process subtracts it from monotonicNs.
void PrintInteractive(game::InteractiveScreen screen, std::int64_t frame, std::int64_t mainEntryNs)
{
    const std::int64_t now = engine::MonotonicNanoseconds();
    const auto sinceStart = engine::MillisecondsSinceProcessStart();
    std::printf("{\"interactive\":\"%s\",\"sinceStartMs\":%.1f,\"sinceMainMs\":%.3f,\"frame\":%lld,\"monotonicNs\":%lld}\n",
                std::string(game::InteractiveScreenName(screen)).c_str(), sinceStart.value_or(-1.0),
                static_cast<double>(now - mainEntryNs) / 1e6, static_cast<long long>(frame), static_cast<long long>(now));
    std::fflush(stdout);
}

// A run of the game: everything its frames use, made in this order and so
// destroyed in the reverse one. It lives on the heap, owned by the frame
// loop's functions: in a browser the frames run after main() has returned
// (engine/platform/MainLoop.h).
struct GameRun {
    GameRun(const LaunchOptions& launchOptions, std::shared_ptr<StopSignals> signals, std::int64_t entryNs)
        : options(launchOptions), stopSignals(std::move(signals)), mainEntryNs(entryNs), session(options)
    {
    }
#if defined(__EMSCRIPTEN__)
    // The page's automation requests would otherwise reach a run that is gone.
    ~GameRun() { engine::web::ServeAutomation({}); }
#endif
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    // A signal quits at the next frame boundary: through the main thread's
    // queue for a frame loop that runs on (an automation "frames" command
    // too), and through the launcher's own loops' check for one between frames.
    void PostQuit()
    {
        world->MainQueue().Post([this] { world->App().RequestQuit(); });
    }
    bool StopAsked()
    {
        if (stopSignals->Requested()) world->App().RequestQuit();
        return loop->QuitRequested();
    }
    // Checked after the frame is presented: the frame that first shows the
    // screen is the one that counts.
    void ReportWhenInteractive()
    {
        if (!options.exitWhenInteractive || interactiveReported) return;
        const game::InteractiveScreen screen = game::FindInteractiveScreen();
        if (screen == game::InteractiveScreen::None) return;
        interactiveReported = true;
        PrintInteractive(screen, loop->FrameCount(), mainEntryNs);
        world->App().RequestQuit();
    }
    bool Frame()
    {
        if (StopAsked()) return false;
        if (options.frames && loop->FrameCount() >= *options.frames) return false;
        if (session.Replaying() && session.ReplayDone(loop->FrameCount())) return false;
        if (channel) automation->Poll(*channel);
        if (automation && automation->QuitAsked()) return false;
        loop->Frame(options.headless ? kHeadlessStep : loop->GetPlatform().WaitNextFrame());
        ReportWhenInteractive();
        return true;
    }
    int Finish()
    {
        const int code = session.Finish(loop->FrameCount());
        loop->Shutdown();
        return code;
    }

    const LaunchOptions options;
    const std::shared_ptr<StopSignals> stopSignals;
    const std::int64_t mainEntryNs;
    LaunchSession session;
    std::optional<game::AtlasPrefetch> atlases;
    std::unique_ptr<engine::Platform> platform;
    std::optional<SaveFolderClaim> saveFolder;
    std::optional<engine::World> world;
    std::optional<engine::FrameLoop> loop;
    std::optional<StopSignals::Scope> quitOnStop;
    bool interactiveReported = false;
    std::optional<engine::LineChannel> channel;
    std::optional<game::GameAutomation> automation;
};

int Run(const LaunchOptions& options, std::shared_ptr<StopSignals> stopSignals, std::int64_t mainEntryNs)
{
    const auto run = std::make_shared<GameRun>(options, std::move(stopSignals), mainEntryNs);
    LaunchSession& session = run->session;
    const std::filesystem::path resourceRoot = options.resourceDir.empty() ? DG_RES_DIR : options.resourceDir;
    // Decoding the atlases overlaps making the window, the GL context and the renderer.
    game::AtlasPrefetch& atlases =
        run->atlases.emplace(resourceRoot, options.headless ? engine::PixelLoad::WhenDrawn : engine::PixelLoad::Now);

    auto clockOwned = std::make_unique<engine::OffsetUtcClock>(session.MakeClock(), session.ClockOffset());
    engine::OffsetUtcClock& clock = *clockOwned;

    std::unique_ptr<engine::Renderer> renderer;
    if (options.headless) {
        run->platform = std::make_unique<engine::HeadlessPlatform>();
    } else if constexpr (kInBrowser) {
#if defined(__EMSCRIPTEN__)
        run->platform = std::make_unique<engine::WebPlatform>();
#endif
        renderer = std::make_unique<engine::GlRenderer>();
    } else {
        engine::SdlPlatformDef def;
        def.width = options.windowWidth;
        def.height = options.windowHeight;
        if (auto size = session.ReplayWindow()) {
            def.width = size->width;
            def.height = size->height;
        }
        run->platform = std::make_unique<engine::SdlPlatform>(def);
        renderer = std::make_unique<engine::GlRenderer>();
    }
    // Once a window is known to open (a game that cannot show one makes and
    // locks nothing), and before anything in the folder is opened. A replay
    // plays on a copy of the recorded save and leaves the player's folder
    // alone.
    if (options.session.replay.empty()) {
        const SaveFolderClaim& saveFolder = run->saveFolder.emplace(ClaimSaveFolder(options.dataDir));
        if (saveFolder.exitCode) return *saveFolder.exitCode;
    }

    engine::WorldDef def;
    def.resourceRoot = resourceRoot;
    def.seed = session.Seed(SeedFrom(options));
    def.utcClock = std::move(clockOwned);
    engine::World& world = run->world.emplace(std::move(def));

    game::GameServices services;
    services.headless = options.headless;
    services.dataDir = session.DataDir();
    services.adId = session.AdId();
    services.cloud = session.MakeCloud(world);
    game::InstallGameServices(world, std::move(services));
    atlases.HandTo(world);

    engine::FrameLoop& loop = run->loop.emplace(world, *run->platform, std::move(renderer));
    engine::Node& startScene = game::LoadStartScene(world);
    if (session.Autopilot()) startScene.CreateChild("Autopilot")->AddComponent<game::Autopilot>();
    session.Attach(world, loop, clock);

    run->quitOnStop.emplace(run->stopSignals->OnStop([r = run.get()] { r->PostQuit(); }));

    if (kInBrowser) {
        // The page's script speaks the protocol through a function of its own.
        run->automation.emplace(world, loop, clock, false);
#if defined(__EMSCRIPTEN__)
        engine::web::ServeAutomation([r = run.get()](std::string_view line) { return r->automation->Handle(line); });
#endif
    } else if (options.automation && !session.Replaying()) {
        run->channel.emplace(std::cin, std::cout);
        run->automation.emplace(world, loop, clock, options.headless);
    }
    if (run->automation && options.headless) {
        // Headless, time moves only on command: the commands run the frames.
        // Waiting for the next command, the game would not see a signal.
        const StopSignals::Scope wakeOnStop = run->stopSignals->OnStop([r = run.get()] {
            r->PostQuit();
            r->channel->Interrupt();
        });
        run->automation->RunHeadless(*run->channel);
        return run->Finish();
    }

    // Every other session is a run of frames, each taken when the platform
    // asks for it: the window's pace, a fixed step headless.
    return engine::RunFrames([run] { return run->Frame(); }, [run] { return run->Finish(); });
}

} // namespace

int main(int argc, char** argv)
{
    const std::int64_t mainEntryNs = engine::MonotonicNanoseconds();
#if defined(__GLIBC__)
    // Pictures pass through several large buffers while they load (the
    // decoder's, the converted copy, ours). With glibc's sliding threshold the
    // freed ones stay in the heap, and decoded on a worker they stay in that
    // thread's arena, for good: about 10 MB of a windowed session. A fixed
    // threshold gives every block this large back to the system when freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    LaunchOptions options;
    if (auto exitCode = ParseLaunchOptions(argc, argv, options)) return *exitCode;
    if (options.verbose) engine::log::SetConsoleLevel(engine::log::Level::Debug);
    const auto noDisplay = [](std::string_view why) {
        engine::log::Error("drift-garage: {}: run it in a desktop session, or with --headless, or as xvfb-run ./play", why);
        return EXIT_FAILURE;
    };
    // Said before the save folder is made or locked.
    if (!options.headless && !kInBrowser)
        if (const auto why = engine::NoDisplayReason(engine::CurrentDisplayEnvironment())) return noDisplay(*why);
    auto stopSignals = std::make_shared<StopSignals>();
    try {
        return Run(options, stopSignals, mainEntryNs);
    } catch (const engine::NoDisplayError& e) {
        // Thrown before the World exists: nothing was read or written.
        return noDisplay(e.what());
    } catch (const std::exception& e) {
        engine::log::Error("drift-garage: {}", e.what());
        return EXIT_FAILURE;
    }
}
