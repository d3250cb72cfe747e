/*
 * Turns argv into a LaunchOptions. Options are first registered on a CLI11 app, and nothing is
 * read until app.parse runs at the end and fills out. Options read by the strict parsers arrive as
 * text, and their callbacks call Refuse when the parser returns nothing. Refuse throws, so a bad
 * value leaves app.parse for the handlers after it, which turn it into one line on stderr and an
 * exit code. Returning no value tells main to start the game.
 */
#include "launcher/Options.h"

#include "launcher/NumberArgument.h"

#include "engine/core/UtcClock.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <cstdio>

namespace {

// About 193 days of frames at 60 a second.
constexpr std::int64_t kMaxFrames = 1'000'000'000;
constexpr std::int64_t kMinWindowSide = 64;
constexpr std::int64_t kMaxWindowSide = 16384;

// Every numeric option is taken as text and read by our own strict rules, so
// that its error names the option and the value as given.
[[noreturn]] void Refuse(const std::string& option, const std::string& value, std::string_view expected)
{
    // ValidationError is a ParseError, so it reaches the last handler of ParseLaunchOptions. For
    // --frames 1e3 the user reads: drift-garage: --frames: '1e3' is not a whole number from 0 to
    // 1000000000 (see --help).
    throw CLI::ValidationError(option, fmt::format("'{}' is not {}", value, expected));
}

bool ParseWindow(const std::string& text, int& width, int& height)
{
    // Splits at the first x: 540x960 gives 540 and 960, while 540x960x2 leaves 960x2 for the
    // height, which is no whole number and is refused.
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    const auto w = ParseWholeNumber(std::string_view(text).substr(0, x), kMinWindowSide, kMaxWindowSide);
    const auto h = ParseWholeNumber(std::string_view(text).substr(x + 1), kMinWindowSide, kMaxWindowSide);
    if (!w || !h) return false;
    // Written only once both sides are valid, so a refused value leaves width and height as they
    // were.
    width = static_cast<int>(*w);
    height = static_cast<int>(*h);
    return true;
}

} // namespace

std::optional<int> ParseLaunchOptions(int argc, char** argv, LaunchOptions& out)
{
    CLI::App app{"Drift Garage: a self-driving drift race fed by an idle merge garage."};
    app.add_flag("--headless", out.headless, "Run the frame loop with no window, sound or GPU, at a fixed 1/60 s step");
    // The callbacks capture this string by reference, which holds because they run inside
    // app.parse, before this function returns.
    const std::string framesRange = fmt::format("a whole number from 0 to {}", kMaxFrames);
    app.add_option_function<std::string>(
           "--frames",
           [&](const std::string& v) {
               const auto frames = ParseWholeNumber(v, 0, kMaxFrames);
               if (!frames) Refuse("--frames", v, framesRange);
               out.frames = *frames;
           },
           "Stop after this many frames (0 to " + std::to_string(kMaxFrames) + ")")
        ->type_name("N");
    app.add_option_function<std::string>(
           "--seed",
           [&](const std::string& v) {
               const auto seed = ParseUnsignedNumber(v);
               if (!seed) Refuse("--seed", v, "a whole number from 0 to 18446744073709551615");
               out.seed = *seed;
               // Zero is a valid seed, so a flag of its own tells main whether to use it or the
               // clock.
               out.seedGiven = true;
           },
           "Seed every random draw with this number (default: from the clock)")
        ->type_name("N");
    app.add_option("--res-dir", out.resourceDir, "Folder of the game's resources (default: the res/ folder of the build)")
        ->check(CLI::ExistingDirectory);
    // No ExistingDirectory check, unlike --res-dir: ClaimSaveFolder makes the folder when it is
    // missing.
    app.add_option("--data-dir", out.dataDir, "Folder of the saved progress (default: $XDG_DATA_HOME/drift-garage)");
    app.add_option_function<std::string>(
           "--window",
           [&](const std::string& v) {
               if (!ParseWindow(v, out.windowWidth, out.windowHeight))
                   Refuse("--window", v,
                          fmt::format("WIDTHxHEIGHT with each side from {} to {}, e.g. 540x960", kMinWindowSide,
                                      kMaxWindowSide));
           },
           "Window size in pixels, WIDTHxHEIGHT (default: 450x800)")
        ->type_name("WxH");
    CLI::Option* automation = app.add_flag("--automation", out.automation,
                 "Take JSON commands on stdin, one per line, and answer each with one JSON line on stdout (see README)");
    const double maxOffset = engine::OffsetUtcClock::maxOffsetSeconds;
    const std::string offsetRange = fmt::format("a finite number of seconds from -{:.0f} to {:.0f}", maxOffset, maxOffset);
    app.add_option_function<std::string>(
           "--clock-offset",
           [&](const std::string& v) {
               const auto offset = ParseFiniteNumber(v, maxOffset);
               if (!offset) Refuse("--clock-offset", v, offsetRange);
               out.clockOffset = *offset;
           },
           fmt::format("Shift the clock the game reads by this many seconds (at most {:.0e} either way)", maxOffset))
        ->type_name("S");
    app.add_option("--ad-id", out.adId, "Use this advertising identifier instead of the device's");
    app.add_flag("--autopilot", out.autopilot, "Races drive themselves: the car drifts into every corner on its own");
    app.add_flag("--exit-when-interactive", out.exitWhenInteractive,
                 "Once the first frame the player can act on (the garage, or a first launch's tutorial race) is shown, "
                 "print one JSON line with the time since the process started and quit through the normal quit path")
        ->excludes(automation);
    app.add_flag("--verbose", out.verbose, "Log debug lines too");
    // Has to follow the options above: it looks some of them up by name to bar them beside
    // --replay, and a name not registered yet is skipped without an error.
    AddSessionOptions(app, out.session);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // CallForHelp is itself a ParseError, so its handler must come first. exit prints the help
        // text and returns 0, and that set value still ends the process.
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // One line that names the option and the value; nothing has been
        // opened or written yet.
        std::fprintf(stderr, "drift-garage: %s (see --help)\n", e.what());
        // A code of 0 would pass for success, so it becomes 2.
        return e.get_exit_code() != 0 ? e.get_exit_code() : 2;
    }
    return std::nullopt;
}
