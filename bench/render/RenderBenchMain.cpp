// drift-garage-render-bench: a rendered race frame and a rendered garage
// frame, whole (events, the World's step, drawing, the swap), in a real SDL
// window at phone sizes, on Mesa's software rasteriser under an X server:
//
//   xvfb-run -a -s "-screen 0 1080x2340x24" drift-garage-render-bench [--cores N] [--frames N] [--shots DIR]
//
// --cores N   pin the process to N CPUs and give llvmpipe N threads (default: all)
//             (run the X server on the same CPUs: tools/run-benches does)
// --frames N  garage frames measured per entry after the warm-up (default
//             600); a race entry measures a whole race, or at most N frames
//             of it when N is given
// --shots DIR write a picture of each entry's first measured frame there
//
// A garage entry runs a fixed number of frames, one iteration each; a race
// entry is one iteration: a whole race on the longest stage from "Go!" to
// the finish, every frame timed (frames, race_s). Each reports the median and
// the 99th percentile of the frame times (median_ms, p99_ms), the share of
// the drawable the UI drew again (ui_redrawn: a kept frame redraws only what
// changed),
// the CPU time of the whole process per frame (cpu_ms: every rasteriser
// thread included, so it shows the work itself however busy the machine is)
// and the CPUs it ran on (cores).

#include "bench/Percentile.h"

#include "CorePinning.h"
#include "PlainNameReporter.h"
#include "RenderedGame.h"

#include "engine/platform/Platform.h"

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace renderbench {
namespace {

enum class Screen { Race, Garage };

struct Size {
    int width, height;
};

struct Options {
    int cores = 0;
    int frames = 600;
    bool framesGiven = false;
    std::filesystem::path shots;
    // The library's own flags this program needs to know of too.
    std::string format = "console";
    std::string outFile;
    std::string outFormat = "json";
    bool tabular = false;
    bool color = true;
};

Options options;

double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void RenderedFrame(benchmark::State& state, Screen screen, Size size)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no DISPLAY");
        return;
    }
    std::unique_ptr<RenderedGame> game;
    try {
        game = std::make_unique<RenderedGame>(size.width, size.height);
    } catch (const engine::PlatformError& e) {
        state.SkipWithError(e.what());
        return;
    }

    // Warm: pictures and meshes uploaded, shader variants built, glyphs
    // cached, pools filled; the race two seconds past "Go!".
    if (screen == Screen::Race) {
        game->StartRace();
        for (int i = 0; i < 120; ++i) game->Frame();
    } else {
        for (int i = 0; i < 300; ++i) {
            game->KeepGarageBusy();
            game->Frame();
        }
    }
    if (!options.shots.empty()) {
        std::filesystem::create_directories(options.shots);
        game->Screenshot(options.shots / ((screen == Screen::Race ? "race-" : "garage-") + std::to_string(size.width) + "x" +
                                          std::to_string(size.height) + ".png"));
    }

    std::vector<double> wallMs, cpuMs, redrawn;
    const std::size_t reserve = screen == Screen::Race ? 16'384 : static_cast<std::size_t>(options.frames);
    wallMs.reserve(reserve);
    cpuMs.reserve(reserve);
    redrawn.reserve(reserve);
    const double pixels = static_cast<double>(size.width) * size.height;
    auto timedFrame = [&] {
        const double cpu0 = ProcessCpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        game->Frame();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpuMs.push_back(ProcessCpuMs() - cpu0);
        wallMs.push_back(seconds * 1000);
        redrawn.push_back(static_cast<double>(game->Stats().uiRedrawnPixels) / pixels);
        return seconds;
    };
    if (screen == Screen::Race) {
        // The warm-up race is left; the measured one starts again, its
        // countdown not measured, and runs to the finish.
        game->EndRace();
        game->StartRace();
        const std::size_t cap = options.framesGiven ? static_cast<std::size_t>(options.frames) : SIZE_MAX;
        for (auto _ : state) {
            double seconds = 0;
            while (game->RaceLive() && wallMs.size() < cap) seconds += timedFrame();
            state.SetIterationTime(seconds);
        }
    } else {
        for (auto _ : state) {
            game->KeepGarageBusy();
            state.SetIterationTime(timedFrame());
        }
    }
    if (wallMs.empty()) {
        state.SkipWithError("the race ended before a frame was measured");
        return;
    }

    const engine::RenderStats& stats = game->Stats();
    state.counters["median_ms"] = bench::Percentile(wallMs, 0.5);
    state.counters["p99_ms"] = bench::Percentile(wallMs, 0.99);
    state.counters["max_ms"] = bench::Percentile(wallMs, 1.0);
    state.counters["cpu_ms"] = bench::Percentile(cpuMs, 0.5);
    state.counters["ui_redrawn"] = bench::Percentile(redrawn, 0.5);
    state.counters["cores"] = options.cores > 0 ? options.cores : AvailableCores();
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["triangles"] = stats.triangles;
    state.counters["ui_quads"] = stats.uiQuads;
    if (screen == Screen::Race) {
        state.counters["stage"] = game->Stage();
        state.counters["frames"] = static_cast<double>(wallMs.size());
        state.counters["race_s"] = static_cast<double>(wallMs.size()) / 60.0;
    }
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Takes this program's own options out of argv and notes the library's
// output flags (left in place for the library); false on a bad option.
bool ParseOptions(int& argc, char** argv)
{
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::cerr << "drift-garage-render-bench: " << name << " needs a value\n";
                return nullptr;
            }
            return argv[++i];
        };
        auto number = [&](const char* name, int& into) {
            const char* v = value(name);
            if (!v) return false;
            char* end = nullptr;
            const long n = std::strtol(v, &end, 10);
            if (*end != '\0' || n < 1 || n > 1'000'000) {
                std::cerr << "drift-garage-render-bench: " << name << " takes a positive whole number, not '" << v << "'\n";
                return false;
            }
            into = static_cast<int>(n);
            return true;
        };
        if (arg == "--cores") {
            if (!number("--cores", options.cores)) return false;
            continue;
        }
        if (arg == "--frames") {
            if (!number("--frames", options.frames)) return false;
            options.framesGiven = true;
            continue;
        }
        if (arg == "--shots") {
            const char* v = value("--shots");
            if (!v) return false;
            options.shots = v;
            continue;
        }
        if (StartsWith(arg, "--benchmark_format=")) options.format = arg.substr(19);
        if (StartsWith(arg, "--benchmark_out=")) options.outFile = arg.substr(16);
        if (StartsWith(arg, "--benchmark_out_format=")) options.outFormat = arg.substr(23);
        if (StartsWith(arg, "--benchmark_counters_tabular=")) options.tabular = arg.substr(29) == "true" || arg.substr(29) == "1";
        if (StartsWith(arg, "--benchmark_color=")) options.color = arg.substr(18) != "false" && arg.substr(18) != "0";
        argv[out++] = argv[i];
    }
    argc = out;
    argv[argc] = nullptr;
    return true;
}

} // namespace
} // namespace renderbench

int main(int argc, char** argv)
{
    using namespace renderbench;
    if (!ParseOptions(argc, argv)) return 2;
    // Before anything makes a thread or a GL context.
    if (options.cores > 0) {
        try {
            PinToCores(options.cores);
        } catch (const std::exception& e) {
            std::cerr << "drift-garage-render-bench: " << e.what() << "\n";
            return 2;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

    const std::pair<const char*, Screen> screens[] = {{"race", Screen::Race}, {"garage", Screen::Garage}};
    const Size sizes[] = {{540, 960}, {1080, 2340}};
    for (const auto& [name, screen] : screens)
        for (const Size size : sizes) {
            const std::string entry = std::string("BM_RenderedFrame/") + name + "/" + std::to_string(size.width) + "x" + std::to_string(size.height);
            benchmark::RegisterBenchmark(entry.c_str(), [screen = screen, size](benchmark::State& state) { RenderedFrame(state, screen, size); })
                ->Iterations(screen == Screen::Race ? 1 : options.frames)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }

    const bool colorTerminal = options.color && isatty(STDOUT_FILENO);
    auto display = PlainNameReporter(options.format, options.tabular, colorTerminal);
    auto file = options.outFile.empty() ? nullptr : PlainNameReporter(options.outFormat, options.tabular, false);
    if (display && (file || options.outFile.empty())) benchmark::RunSpecifiedBenchmarks(display.get(), file.get());
    else if (display) benchmark::RunSpecifiedBenchmarks(display.get());
    else benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
