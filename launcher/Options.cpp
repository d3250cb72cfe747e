#include "launcher/Options.h"

#include <CLI/CLI.hpp>

#include <cstdio>

std::optional<int> ParseLaunchOptions(int argc, char** argv, LaunchOptions& out)
{
    CLI::App app{"Drift Garage: a self-driving drift race fed by an idle merge garage."};
    app.add_flag("--headless", out.headless, "Run the frame loop with no window, sound or GPU, at a fixed 1/60 s step");
    app.add_option("--frames", out.frames, "Stop after this many frames")->check(CLI::NonNegativeNumber);
    app.add_option("--seed", out.seed, "Seed every random draw with this number (default: from the clock)")
        ->each([&](const std::string&) { out.seedGiven = true; });
    app.add_option("--res-dir", out.resourceDir, "Folder of the game's resources (default: the res/ folder of the build)")
        ->check(CLI::ExistingDirectory);
    app.add_option("--data-dir", out.dataDir, "Folder of the saved progress (default: $XDG_DATA_HOME/drift-garage)");
    std::string window;
    app.add_option("--window", window, "Window size in pixels, WIDTHxHEIGHT (default: 450x800)")
        ->check([](const std::string& v) {
            int w = 0, h = 0;
            char tail = 0;
            const bool ok = std::sscanf(v.c_str(), "%dx%d%c", &w, &h, &tail) == 2 && w >= 64 && h >= 64 && w <= 16384 && h <= 16384;
            return ok ? std::string() : std::string("expected WIDTHxHEIGHT between 64 and 16384, e.g. 540x960");
        });
    CLI::Option* automation = app.add_flag("--automation", out.automation,
                 "Take JSON commands on stdin, one per line, and answer each with one JSON line on stdout (see README)");
    app.add_option("--clock-offset", out.clockOffset, "Shift the clock the game reads by this many seconds");
    app.add_option("--ad-id", out.adId, "Use this advertising identifier instead of the device's");
    app.add_flag("--autopilot", out.autopilot, "Races drive themselves: the car drifts into every corner on its own");
    app.add_flag("--exit-when-interactive", out.exitWhenInteractive,
                 "Once the first frame the player can act on (the garage, or a first launch's tutorial race) is shown, "
                 "print one JSON line with the time since the process started and quit through the normal quit path")
        ->excludes(automation);
    app.add_flag("--verbose", out.verbose, "Log debug lines too");
    AddSessionOptions(app, out.session);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    if (!window.empty()) std::sscanf(window.c_str(), "%dx%d", &out.windowWidth, &out.windowHeight);
    return std::nullopt;
}
