// drift-garage: parses the command line, builds the World and runs frames.

#include "launcher/Options.h"

#include "engine/core/Log.h"
#include "engine/world/World.h"

#include <chrono>
#include <cstdlib>
#include <exception>

namespace {

constexpr float kHeadlessStep = 1.0f / 60.0f;

std::uint64_t SeedFrom(const LaunchOptions& options)
{
    if (options.seedGiven) return options.seed;
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

int Run(const LaunchOptions& options)
{
    engine::WorldDef def;
    def.resourceRoot = options.resourceDir.empty() ? DG_RES_DIR : options.resourceDir;
    def.seed = SeedFrom(options);
    engine::World world(std::move(def));

    if (!options.headless)
        engine::log::Warn("the windowed front end is not part of this build yet; running headless");

    for (std::int64_t frame = 0; !options.frames || frame < *options.frames; ++frame) world.Step(kHeadlessStep);
    return EXIT_SUCCESS;
}

} // namespace

int main(int argc, char** argv)
{
    LaunchOptions options;
    if (auto exitCode = ParseLaunchOptions(argc, argv, options)) return *exitCode;
    if (options.verbose) engine::log::SetConsoleLevel(engine::log::Level::Debug);
    try {
        return Run(options);
    } catch (const std::exception& e) {
        engine::log::Error("drift-garage: {}", e.what());
        return EXIT_FAILURE;
    }
}
