// drift-garage-startup-bench: how long the real drift-garage binary takes
// from being started to the first frame a player can act on, and how much
// memory it holds at its peak over a whole session. Every figure comes from
// running the game as a separate process, exactly as a player starts it.
//
//   xvfb-run -a -s "-screen 0 1080x2340x24" drift-garage-startup-bench [--game PATH] [--runs N] [--peak-runs N]
//
// --game PATH      the drift-garage binary to measure (default: the one built beside this)
// --probe PATH     the bare window-and-context program (default: the one built beside this)
// --runs N         launches per start-up entry (default 15)
// --peak-runs N    whole sessions per peak-memory entry (default 3)
//
// Start-up entries time from just before the process is spawned to the
// moment the game reports (with --exit-when-interactive) the first presented
// frame that shows the garage with its save loaded; both clocks are
// CLOCK_MONOTONIC, so exec, the dynamic loader and static constructors are
// included. Each launch gets a new folder for its save and cloud backup:
//   BM_ColdStart/headless, BM_ColdStart/windowed: a returning player's
//     second launch (a save is present), to the garage;
//   BM_ColdStart/headless_first_launch, .../windowed_first_launch: nothing
//     saved, to the first race's tutorial overlay (this includes the 0.7 s of
//     game time the game waits before that race on purpose);
//   BM_WindowAndContext: the reference, a tiny program that only opens the
//     same SDL window with an OpenGL ES 3.0 context and presents one cleared frame.
// "Cold" means a new process with nothing of the game's own state on disk
// but what the entry names; the page cache is left as it is (warm: the
// binary, its libraries and res/ were read before). The entries named
// .../cache_dropped drop the page cache before every launch (root only;
// skipped elsewhere), so the libraries, the driver and res/ come from disk:
//   BM_WindowAndContext/cache_dropped, BM_ColdStart/windowed_cache_dropped.
//
// Peak memory (ru_maxrss of the child) covers a session that starts, reaches
// the garage, plays a race with --autopilot through the automation protocol,
// goes back to the garage and quits. Beside it: the anonymous and the private
// memory the game holds back in the garage just before it quits, and the
// same three of the bare window (BM_WindowAndContext: peak_mb, anon_mb,
// private_mb, as it presents its frame), measured in the same run, so
// over_window_mb is what the game itself adds.
//
// Windowed entries need an X server (DISPLAY); without one they are skipped.

#include "bench/Percentile.h"

#include "AutomatedGame.h"
#include "ChildProcess.h"
#include "GameHome.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace startupbench {
namespace {

using Json = nlohmann::json;

struct Options {
    std::filesystem::path game = DG_GAME_BINARY;
    std::filesystem::path probe = DG_WINDOW_PROBE;
    int runs = 15;
    int peakRuns = 3;
};

Options options;

enum class Display { Headless, Windowed };
enum class Launch { Returning, First };

struct Stats {
    double min = 0;
    double median = 0;
    double p90 = 0;
    double max = 0;
    int runs = 0;
};

Stats Summarise(const std::vector<double>& samples)
{
    if (samples.empty()) throw std::logic_error("Summarise(): no samples");
    Stats s;
    s.min = *std::min_element(samples.begin(), samples.end());
    s.median = bench::Percentile(samples, 0.5);
    s.p90 = bench::Percentile(samples, 0.9);
    s.max = *std::max_element(samples.begin(), samples.end());
    s.runs = static_cast<int>(samples.size());
    return s;
}

double LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    double load = -1;
    in >> load;
    return load;
}

std::string LogTail(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.size() > 600 ? text.substr(text.size() - 600) : text;
}

// The save of a player who has done the tutorial race and is back in the
// garage, made once by playing it through the automation protocol.
const GameHome& ReturningPlayerHome()
{
    static std::unique_ptr<GameHome> home;
    static std::chrono::steady_clock::time_point madeAt;
    // Made afresh well before the game's 600 s of absence pay offline
    // earnings, whose panel would then open over the garage.
    if (home && std::chrono::steady_clock::now() - madeAt < std::chrono::minutes(5)) return *home;
    home.reset();
    madeAt = std::chrono::steady_clock::now();
    auto made = std::make_unique<GameHome>("seed");
    {
        AutomatedGame game(options.game, *made, true);
        game.WaitForScreen("GameUI", std::chrono::seconds(30));
        game.Send({{"cmd", "wait"}, {"seconds", 1}});
        game.Send({{"cmd", "tap"}, {"node", "guideBtn"}});
        // Nobody drifts: the car falls at the first corner.
        game.WaitGameTimeForScreen("ResultUI", 60);
        game.Send({{"cmd", "tap"}, {"node", "backBtn"}});
        game.WaitGameTimeForScreen("MainUI", 5);
        game.Quit();
    }
    std::filesystem::remove(made->Path() / "game.log");
    home = std::move(made);
    return *home;
}

struct Launched {
    // Spawn to the reported moment.
    double totalMs = 0;
    // main() to the reported moment, as the child measured it.
    double sinceMainMs = 0;
    std::string screen;
    // The child's peak resident set; its anonymous and private memory when
    // it reported (0 where it does not say).
    double peakMb = 0, anonMb = 0, privateMb = 0;
};

// Empties the page cache, so what a launch reads comes from the disk.
// Throws where the machine does not allow it (not root, a read-only /proc).
void DropPageCache()
{
    sync();
    std::ofstream out("/proc/sys/vm/drop_caches");
    out << "3\n";
    out.flush();
    if (!out) throw std::runtime_error("the page cache cannot be dropped here (writing /proc/sys/vm/drop_caches needs root)");
}

// Starts program, reads its one report line and waits for a clean exit.
Launched LaunchOnce(const ChildDef& def)
{
    ChildProcess child(def);
    const auto line = child.ReadLine(std::chrono::seconds(60));
    if (!line) {
        const ChildExit exit = child.Wait(std::chrono::seconds(5));
        throw std::runtime_error(def.argv[0] + " reported nothing (exit " + std::to_string(exit.code) + "); its log ends: " + LogTail(def.stderrFile));
    }
    const Json report = Json::parse(*line, nullptr, false);
    if (report.is_discarded() || !report.contains("monotonicNs") || !report.contains("interactive"))
        throw std::runtime_error(def.argv[0] + " reported an unexpected line: " + *line);
    Launched out;
    out.totalMs = static_cast<double>(report["monotonicNs"].get<std::int64_t>() - child.StartNs()) / 1e6;
    out.sinceMainMs = report.value("sinceMainMs", 0.0);
    out.screen = report["interactive"].get<std::string>();
    out.anonMb = report.value("anonKiB", 0.0) / 1024.0;
    out.privateMb = report.value("privateKiB", 0.0) / 1024.0;
    const ChildExit exit = child.Wait(std::chrono::seconds(30));
    out.peakMb = static_cast<double>(exit.maxRssKiB) / 1024.0;
    if (exit.code != 0)
        throw std::runtime_error(def.argv[0] + " ended with " + std::to_string(exit.code) + "; its log ends: " + LogTail(def.stderrFile));
    return out;
}

enum class Cache { Warm, Dropped };

Launched ColdStartOnce(Display display, Launch launch, Cache cache = Cache::Warm)
{
    GameHome home("cold");
    if (launch == Launch::Returning) home.CopyFrom(ReturningPlayerHome());
    ChildDef def;
    def.argv = {options.game.string(), "--exit-when-interactive"};
    if (display == Display::Headless) def.argv.push_back("--headless");
    def.setEnv = home.Environment();
    def.unsetEnv = GameHome::RemovedEnvironment();
    def.stderrFile = home.Path() / "game.log";
    if (cache == Cache::Dropped) DropPageCache();
    Launched run = LaunchOnce(def);
    const char* expected = launch == Launch::Returning ? "garage" : "first-race";
    if (run.screen != expected)
        throw std::runtime_error(std::string("the game became interactive on \"") + run.screen + "\", not \"" + expected + "\"");
    return run;
}

// Launches of the page cache dropped before each: few, as each one slows
// everything else on the machine for a moment.
constexpr int kDroppedCacheRuns = 5;

struct WindowReference {
    Stats start;
    std::vector<double> sinceMain;
    // Medians over the launches.
    double peakMb = 0, anonMb = 0, privateMb = 0;
};

std::optional<WindowReference> windowReference;

WindowReference MeasureWindowReference(Cache cache = Cache::Warm)
{
    std::vector<double> totals, peaks, anons, privates;
    WindowReference ref;
    const int runs = cache == Cache::Dropped ? std::min(options.runs, kDroppedCacheRuns) : options.runs;
    for (int i = 0; i < runs; ++i) {
        GameHome home("probe");
        ChildDef def;
        def.argv = {options.probe.string()};
        def.stderrFile = home.Path() / "probe.log";
        if (cache == Cache::Dropped) DropPageCache();
        const Launched run = LaunchOnce(def);
        totals.push_back(run.totalMs);
        ref.sinceMain.push_back(run.sinceMainMs);
        peaks.push_back(run.peakMb);
        anons.push_back(run.anonMb);
        privates.push_back(run.privateMb);
    }
    ref.start = Summarise(totals);
    ref.peakMb = Summarise(peaks).median;
    ref.anonMb = Summarise(anons).median;
    ref.privateMb = Summarise(privates).median;
    if (cache == Cache::Warm) windowReference = ref;
    return ref;
}

std::optional<Stats> droppedCacheWindowReference;

const WindowReference& WarmWindowReference()
{
    if (!windowReference) MeasureWindowReference();
    return *windowReference;
}

void SetTimingCounters(benchmark::State& state, const Stats& s)
{
    // The fastest launch shows what the machine can do when nothing else
    // competes for it; the median is the figure to compare.
    state.counters["min_ms"] = s.min;
    state.counters["median_ms"] = s.median;
    state.counters["p90_ms"] = s.p90;
    state.counters["max_ms"] = s.max;
    state.counters["runs"] = s.runs;
}

bool NeedsDisplay(benchmark::State& state, Display display)
{
    if (display == Display::Windowed && !std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY");
        return false;
    }
    return true;
}

void BM_WindowAndContext(benchmark::State& state, Cache cache)
{
    if (!NeedsDisplay(state, Display::Windowed)) return;
    const double load = LoadAverage();
    for (auto _ : state) {
        try {
            const WindowReference ref = MeasureWindowReference(cache);
            state.SetIterationTime(ref.start.median / 1e3);
            SetTimingCounters(state, ref.start);
            state.counters["main_median_ms"] = Summarise(ref.sinceMain).median;
            if (cache == Cache::Dropped) {
                droppedCacheWindowReference = ref.start;
            } else {
                state.counters["peak_mb"] = ref.peakMb;
                state.counters["anon_mb"] = ref.anonMb;
                state.counters["private_mb"] = ref.privateMb;
            }
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    state.counters["load_avg"] = load;
}

void BM_ColdStart(benchmark::State& state, Display display, Launch launch, Cache cache)
{
    if (!NeedsDisplay(state, display)) return;
    const double load = LoadAverage();
    for (auto _ : state) {
        try {
            if (launch == Launch::Returning) ReturningPlayerHome();
            std::vector<double> totals, sinceMain;
            const int runs = cache == Cache::Dropped ? std::min(options.runs, kDroppedCacheRuns) : options.runs;
            for (int i = 0; i < runs; ++i) {
                const Launched run = ColdStartOnce(display, launch, cache);
                totals.push_back(run.totalMs);
                sinceMain.push_back(run.sinceMainMs);
            }
            const Stats s = Summarise(totals);
            state.SetIterationTime(s.median / 1e3);
            SetTimingCounters(state, s);
            state.counters["main_median_ms"] = Summarise(sinceMain).median;
            if (display == Display::Windowed) {
                const Stats reference = cache == Cache::Dropped
                                            ? (droppedCacheWindowReference ? *droppedCacheWindowReference : MeasureWindowReference(cache).start)
                                            : WarmWindowReference().start;
                state.counters["ratio_to_window"] = s.median / reference.median;
            }
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    state.counters["load_avg"] = load;
}

// The first of the result screen's ways back to the garage that is shown.
void BackToGarage(AutomatedGame& game)
{
    for (const char* button : {"backBtn", "getBtn"}) {
        try {
            game.Send({{"cmd", "tap"}, {"node", button}});
            game.WaitGameTimeForScreen("MainUI", 5);
            return;
        } catch (const std::runtime_error&) {
            // Not this panel's button; try the other.
        }
    }
    throw std::runtime_error("no way back from the result screen to the garage");
}

void BM_PeakMemory(benchmark::State& state, Display display)
{
    if (!NeedsDisplay(state, display)) return;
    const double load = LoadAverage();
    for (auto _ : state) {
        try {
            std::vector<double> peaks, seconds, anons, privates;
            for (int i = 0; i < options.peakRuns; ++i) {
                GameHome home("peak");
                home.CopyFrom(ReturningPlayerHome());
                const auto began = std::chrono::steady_clock::now();
                AutomatedGame game(options.game, home, display == Display::Headless, {"--autopilot"});
                game.WaitForScreen("MainUI", std::chrono::seconds(30));
                game.Send({{"cmd", "tap"}, {"node", "beginBtn"}});
                game.WaitGameTimeForScreen("ResultUI", 300);
                BackToGarage(game);
                game.Send({{"cmd", "wait"}, {"seconds", 1}});
                const ProcessMemory held = MemoryOf(game.Pid());
                anons.push_back(held.anonMb);
                privates.push_back(held.privateMb);
                const ChildExit exit = game.Quit();
                peaks.push_back(static_cast<double>(exit.maxRssKiB) / 1024.0);
                seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
            }
            state.SetIterationTime(Summarise(seconds).median);
            const Stats s = Summarise(peaks);
            state.counters["peak_mb"] = s.median;
            state.counters["peak_max_mb"] = s.max;
            state.counters["anon_mb"] = Summarise(anons).median;
            state.counters["private_mb"] = Summarise(privates).median;
            state.counters["runs"] = s.runs;
            if (display == Display::Windowed) {
                const WindowReference& window = WarmWindowReference();
                state.counters["over_window_mb"] = s.median - window.peakMb;
                state.counters["anon_over_window_mb"] = Summarise(anons).median - window.anonMb;
            }
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    state.counters["load_avg"] = load;
}

void Register()
{
    auto timing = [](benchmark::internal::Benchmark* b) {
        b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    };
    timing(benchmark::RegisterBenchmark("BM_WindowAndContext", BM_WindowAndContext, Cache::Warm));
    timing(benchmark::RegisterBenchmark("BM_ColdStart/headless", BM_ColdStart, Display::Headless, Launch::Returning, Cache::Warm));
    timing(benchmark::RegisterBenchmark("BM_ColdStart/windowed", BM_ColdStart, Display::Windowed, Launch::Returning, Cache::Warm));
    timing(benchmark::RegisterBenchmark("BM_ColdStart/headless_first_launch", BM_ColdStart, Display::Headless, Launch::First, Cache::Warm));
    timing(benchmark::RegisterBenchmark("BM_ColdStart/windowed_first_launch", BM_ColdStart, Display::Windowed, Launch::First, Cache::Warm));
    timing(benchmark::RegisterBenchmark("BM_WindowAndContext/cache_dropped", BM_WindowAndContext, Cache::Dropped));
    timing(benchmark::RegisterBenchmark("BM_ColdStart/windowed_cache_dropped", BM_ColdStart, Display::Windowed, Launch::Returning, Cache::Dropped));
    benchmark::RegisterBenchmark("BM_PeakMemory/headless", BM_PeakMemory, Display::Headless)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("BM_PeakMemory/windowed", BM_PeakMemory, Display::Windowed)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}

int PositiveNumber(const char* option, const char* text)
{
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (!end || *end || n < 1 || n > 1000) throw std::invalid_argument(std::string(option) + " expects a whole number from 1 to 1000, not \"" + text + "\"");
    return static_cast<int>(n);
}

// Takes our own options out of argv, leaving Google Benchmark's.
void ParseOwnOptions(int& argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--game" && hasValue) options.game = argv[++i];
        else if (arg == "--probe" && hasValue) options.probe = argv[++i];
        else if (arg == "--runs" && hasValue) options.runs = PositiveNumber("--runs", argv[++i]);
        else if (arg == "--peak-runs" && hasValue) options.peakRuns = PositiveNumber("--peak-runs", argv[++i]);
        else argv[kept++] = argv[i];
    }
    argc = kept;
    for (const auto& program : {options.game, options.probe})
        if (!std::filesystem::exists(program)) throw std::invalid_argument("no program at " + program.string());
}

} // namespace
} // namespace startupbench

int main(int argc, char** argv)
{
    try {
        startupbench::ParseOwnOptions(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "drift-garage-startup-bench: " << e.what() << "\n";
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    startupbench::Register();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
