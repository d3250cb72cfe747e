// drift-garage-soak: the whole game in this process, headless or in a
// window (--windowed: drawn through the engine's frame loop on the desktop
// platform, as the launcher runs it), for a long time. First N races back to back from a first launch on (autopilot at the
// wheel, every stage with every car in turn, a save after each), then H
// hours of the idle garage on a save far into the game, then the gold
// pushed to the largest decimal, saved and reloaded after an absence.
// Memory, open files, threads, GL objects and the save file with its log are
// sampled after a warm-up and at the end of each part, and the frame time over
// each stretch between: the heap in use must not grow by more than its bound,
// open files, threads and GL objects of any kind not at all, the save file by no more than its bound,
// the log never past its size, and the frame time must not drift up.
//
// Exit status: 0 when everything held, 1 when a race did not start or end,
// the gold check failed or a resource grew past its bound, 2 for bad options,
// 77 when --windowed finds no window to open (a skip, not a failure).

#include "GarageSoak.h"
#include "MemoryProbe.h"
#include "ResourceProbe.h"
#include "RaceSoak.h"
#include "SoakAdNetwork.h"
#include "SoakGame.h"

#include "game/data/FuncExtend.h"
#include "game/data/PlayerDate.h"

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// UTC seconds at the first frame of the races (2023-11-14, a Tuesday).
constexpr std::int64_t kStartSeconds = 1'700'000'000;
// Time away before the last restart: long enough for offline earnings.
constexpr std::int64_t kAbsenceSeconds = 2 * 3600;

double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

double KiB(std::int64_t bytes) { return static_cast<double>(bytes) / 1024.0; }

// A scratch folder for the saves and cloud stores, gone at the end.
class Scratch {
public:
    Scratch()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "drift-garage-soak-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("drift-garage-soak: no scratch folder in " + pattern);
        path = pattern;
    }
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::filesystem::path path;
};

struct Phase {
    std::optional<soak::MemorySample> warm;
    std::optional<soak::MemorySample> end;
    std::int64_t frames = 0;
    double simulatedSeconds = 0;
    double wallSeconds = 0;
    // Races or hours after the warm-up, over which the growth is measured.
    double measured = 0;
    // Rewarded videos watched, and ad objects the game held at the end.
    int videos = 0;
    int liveAds = 0;
    std::optional<soak::ResourceSample> warmResources;
    std::optional<soak::ResourceSample> endResources;
    std::int64_t logPeakBytes = 0;
    // Wall milliseconds per frame over each stretch after the warm-up.
    std::vector<double> frameMs;

    // The most GL objects of each kind held at once during the warm-up and
    // after it. Which ones are live depends on what the screen shows (a
    // stage's floor, a car's paint), so a single end sample could land
    // above or below the warm one by chance; a working game never holds
    // more than the warm-up's peak.
    engine::GlObjectCounts glWarmPeak;
    engine::GlObjectCounts glPeak;

    void Watch(const soak::ResourceSample& r) { logPeakBytes = std::max(logPeakBytes, r.logBytes); }
    // Cheap enough for every race: a few counters, no system call.
    void WatchGl(bool warmingUp)
    {
        const engine::GlObjectCounts now = engine::LiveGlObjects();
        engine::GlObjectCounts& peak = warmingUp ? glWarmPeak : glPeak;
        for (std::size_t i = 0; i < peak.live.size(); ++i) peak.live[i] = std::max(peak.live[i], now.live[i]);
    }
    // The last stretch's frame time over the first's.
    std::optional<double> FrameDrift() const
    {
        if (frameMs.size() < 2 || frameMs.front() <= 0) return std::nullopt;
        return frameMs.back() / frameMs.front();
    }

    std::optional<std::int64_t> HeapGrowth() const
    {
        if (!warm || !end || measured <= 0 || !soak::HeapIsMeasured()) return std::nullopt;
        return end->heapBytes - warm->heapBytes;
    }
};

void Progress(const char* what, double done, double total, const soak::MemorySample& m, const std::string& extra)
{
    char heap[32] = "-";
    if (soak::HeapIsMeasured()) std::snprintf(heap, sizeof heap, "%.0f", KiB(m.heapBytes));
    std::printf("%-7s %8.1f / %-8.1f heap %9s KiB  rss %8lld KiB  %s\n", what, done, total, heap, static_cast<long long>(m.rssKiB),
                extra.c_str());
    std::fflush(stdout);
}

std::string Figure(const std::optional<double>& v, const char* format = "%.0f")
{
    if (!v) return "-";
    char buf[64];
    std::snprintf(buf, sizeof buf, format, *v);
    return buf;
}

void Row(const char* name, const std::string& races, const std::string& garage)
{
    std::printf("  %-30s %16s %16s\n", name, races.c_str(), garage.c_str());
}

// "gl 183, " for a progress line of a windowed run, else nothing.
std::string GlFigure(bool windowed)
{
    return windowed ? "gl " + std::to_string(engine::LiveGlObjects().Total()) + ", " : std::string();
}

// The first kind of GL object of which the end holds more than the warm-up.
std::optional<engine::GlObjectKind> GrownGlKind(const engine::GlObjectCounts& warm, const engine::GlObjectCounts& end)
{
    for (int i = 0; i < engine::kGlObjectKinds; ++i) {
        const auto kind = static_cast<engine::GlObjectKind>(i);
        if (end[kind] > warm[kind]) return kind;
    }
    return std::nullopt;
}

std::optional<double> Rss(const std::optional<soak::MemorySample>& m)
{
    return m ? std::optional<double>(static_cast<double>(m->rssKiB)) : std::nullopt;
}
std::optional<double> Heap(const std::optional<soak::MemorySample>& m)
{
    return m && soak::HeapIsMeasured() ? std::optional<double>(KiB(m->heapBytes)) : std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Runs the game headless for a long time and checks that memory stays flat and the gold saturates cleanly."};
    int races = 10000;
    double garageHours = 24;
    std::uint64_t seed = 1;
    // After the warm-up the game keeps nothing per race or per hour; the
    // runs show a few tens of KiB of one-off growth (a container reaching
    // its next size). A car's first race adds about 11 KiB to what the car
    // keeps, a floor's a few KiB: keeping one such object per race, or 256
    // bytes per race over the 9800 measured races of a full run, crosses
    // 2 MiB. A short run catches only gross leaks.
    double maxGrowthKiB = 2048;
    // The save holds a fixed set of keys, so once warm its file stays the
    // size it is, give or take a page the free list has not reused yet.
    double maxSaveGrowthKiB = 64;
    // The log is checkpointed at 1000 pages of 4 KiB (each with a 24-byte
    // frame header): it may fill up to that, never past it.
    double maxLogKiB = 4096;
    // Stretches run the same mix of stages and cars, so their frame times
    // match on a quiet machine; twice the first is a slowdown (0: only report).
    double maxFrameDrift = 2.0;
    std::string resourceDir = DG_RES_DIR;
    bool windowed = false;
    app.add_option("--races", races, "Races back to back (default 10000)")->check(CLI::NonNegativeNumber);
    app.add_option("--garage-hours", garageHours, "Simulated hours of the idle garage (default 24)")->check(CLI::NonNegativeNumber);
    app.add_option("--seed", seed, "Seed of the game's random numbers (default 1)");
    app.add_option("--max-heap-growth-kib", maxGrowthKiB, "Largest heap growth after the warm-up, per part (default 2048)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--max-save-growth-kib", maxSaveGrowthKiB, "Largest growth of save.db after the warm-up, per part (default 64)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--max-log-kib", maxLogKiB, "Largest size of the save's write-ahead log at any sample (default 4096)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--max-frame-drift", maxFrameDrift,
                   "Largest ratio of the last stretch's frame time to the first's (default 2; 0 only reports it)")
        ->check(CLI::NonNegativeNumber);
    app.add_flag("--windowed", windowed,
                 "Runs the game in a window and draws every frame (needs a display, or SDL_VIDEODRIVER=offscreen)");
    app.add_option("--res-dir", resourceDir, "Folder of the game's resources")->check(CLI::ExistingDirectory);
    CLI11_PARSE(app, argc, argv);

    // The game's own info lines would drown the progress; its warnings and
    // errors still show.
    engine::log::SetConsoleLevel(engine::log::Level::Warn);
    const bool heapMeasured = soak::HeapIsMeasured();
    const soak::MemorySample start = soak::SampleMemory();
    Phase racePhase;
    Phase garagePhase;
    soak::RaceTally raceTally;
    soak::GarageTally garageTally;
    std::string goldAfterHours = "-";
    std::string goldAtEnd = "-";
    std::string failure;

    try {
        Scratch scratch;
        std::int64_t now = kStartSeconds;
        if (races > 0) {
            const std::filesystem::path raceData = scratch.path / "races" / "data";
            soak::SoakGame game({resourceDir, raceData, scratch.path / "races" / "cloud", now, seed, windowed});
            game.WaitForStartUp();
            soak::RaceSoak soak(game);
            soak.Prepare();
            // The first 2 % of the races, at least 20 and one per car, settle
            // what grows once: each car keeps what its first race gives it,
            // buffers reach their working size.
            const int warmUp = std::min(races, std::max({races / 50, 20, soak.CarCount()}));
            racePhase.measured = races - warmUp;
            const int report = std::max(races / 20, 1);
            const std::int64_t frame0 = game.Frames();
            const auto t0 = Clock::now();
            auto stretchStart = t0;
            std::int64_t stretchFrames = 0;
            for (int i = 0; i < races; ++i) {
                if (i == warmUp) {
                    racePhase.warm = soak::SampleMemory();
                    racePhase.warmResources = soak::SampleResources(raceData);
                    stretchStart = Clock::now();
                    stretchFrames = game.Frames();
                }
                soak.Race(soak.StageOf(i), soak.CarOf(i), soak::RaceSoak::FallsOf(i));
                racePhase.WatchGl(i < warmUp);
                if ((i + 1) % report == 0 || i + 1 == races) {
                    racePhase.Watch(soak::SampleResources(raceData));
                    if (i >= warmUp && game.Frames() > stretchFrames) {
                        racePhase.frameMs.push_back(1000 * Since(stretchStart) / static_cast<double>(game.Frames() - stretchFrames));
                        stretchStart = Clock::now();
                        stretchFrames = game.Frames();
                    }
                    const soak::RaceTally& t = soak.Tally();
                    Progress("races", i + 1, races, soak::SampleMemory(),
                             GlFigure(windowed) + std::to_string(t.wins) + " won, " + std::to_string(t.losses) + " lost, " + std::to_string(t.revived) +
                                 " revived, " + std::to_string(static_cast<int>(Since(t0))) + " s");
                }
            }
            racePhase.end = soak::SampleMemory();
            racePhase.endResources = soak::SampleResources(raceData);
            racePhase.Watch(*racePhase.endResources);
            if (!racePhase.warm) racePhase.warm = racePhase.end;
            if (!racePhase.warmResources) racePhase.warmResources = racePhase.endResources;
            racePhase.wallSeconds = Since(t0);
            racePhase.frames = game.Frames() - frame0;
            racePhase.simulatedSeconds = static_cast<double>(racePhase.frames) / 60.0;
            raceTally = soak.Tally();
            racePhase.videos = game.Ads().VideosWatched();
            racePhase.liveAds = game.Ads().LiveAds();
            now = game.NowSeconds();
        }

        // The garage on a save of its own, a month into the game.
        const std::filesystem::path garageData = scratch.path / "garage" / "data";
        const std::filesystem::path garageCloud = scratch.path / "garage" / "cloud";
        soak::GarageSoak::SeedSave(garageData, now);
        std::string header;
        {
            soak::SoakGame game({resourceDir, garageData, garageCloud, now, seed, windowed});
            game.WaitForStartUp();
            soak::GarageSoak soak(game);
            soak.Start();
            const double total = garageHours * 3600;
            const double warmUp = std::min(total, std::max(total / 50, 600.0));
            const std::int64_t frame0 = game.Frames();
            const auto t0 = Clock::now();
            soak.Run(warmUp);
            garagePhase.WatchGl(true);
            garagePhase.warm = soak::SampleMemory();
            garagePhase.warmResources = soak::SampleResources(garageData);
            garagePhase.measured = (total - warmUp) / 3600;
            double done = warmUp;
            while (done < total) {
                const double chunk = std::min(3600.0, total - done);
                const auto stretchStart = Clock::now();
                const std::int64_t stretchFrames = game.Frames();
                soak.Run(chunk);
                garagePhase.WatchGl(false);
                done += chunk;
                garagePhase.Watch(soak::SampleResources(garageData));
                if (game.Frames() > stretchFrames)
                    garagePhase.frameMs.push_back(1000 * Since(stretchStart) / static_cast<double>(game.Frames() - stretchFrames));
                const soak::GarageTally& t = soak.Tally();
                Progress("garage", done / 3600, garageHours, soak::SampleMemory(),
                         GlFigure(windowed) + std::to_string(t.incomeTicks) + " ticks, " + std::to_string(t.giftsOpened) + " gifts, " +
                             std::to_string(static_cast<int>(Since(t0))) + " s");
            }
            garagePhase.end = soak::SampleMemory();
            garagePhase.endResources = soak::SampleResources(garageData);
            garagePhase.Watch(*garagePhase.endResources);
            garagePhase.wallSeconds = Since(t0);
            goldAfterHours = game::FuncExtend::GetFormatCoin(game::PlayerDate::ins->Gold(), 2);
            garagePhase.frames = game.Frames() - frame0;
            garagePhase.simulatedSeconds = static_cast<double>(garagePhase.frames) / 60.0;
            header = soak.SaturateGold();
            garageTally = soak.Tally();
            garagePhase.videos = game.Ads().VideosWatched();
            garagePhase.liveAds = game.Ads().LiveAds();
            now = game.NowSeconds();
        }
        {
            soak::SoakGame reloaded({resourceDir, garageData, garageCloud, now + kAbsenceSeconds, seed});
            soak::GarageSoak::CheckReload(reloaded, header);
            std::ostringstream gold;
            gold << game::PlayerDate::ins->Gold() << " (" << header << ")";
            goldAtEnd = gold.str();
        }
    } catch (const soak::SoakFailure& e) {
        failure = e.what();
    } catch (const engine::PlatformError& e) {
        std::fprintf(stderr, "drift-garage-soak: skipped: no window for --windowed: %s\n", e.what());
        return 77;
    } catch (const std::exception& e) {
        failure = std::string("unexpected error: ") + e.what();
    }

    std::printf("\nsoak summary (heap: malloc'd bytes in use, every arena%s)\n", heapMeasured ? "" : "; not measured under a sanitizer");
    Row("", "races", "garage");
    Row("runs", std::to_string(raceTally.races), Figure(garageHours, "%.2f h"));
    Row("won / lost", std::to_string(raceTally.wins) + " / " + std::to_string(raceTally.losses), "-");
    Row("revive offers / revived", std::to_string(raceTally.reviveOffers) + " / " + std::to_string(raceTally.revived), "-");
    Row("income ticks / gifts / bought", "-",
        std::to_string(garageTally.incomeTicks) + "/" + std::to_string(garageTally.giftsOpened) + "/" + std::to_string(garageTally.carsBought));
    Row("boosts / saves", "-", std::to_string(garageTally.boostsBought) + " / " + std::to_string(garageTally.saves));
    Row("videos / live ad objects", std::to_string(racePhase.videos) + " / " + std::to_string(racePhase.liveAds),
        std::to_string(garagePhase.videos) + " / " + std::to_string(garagePhase.liveAds));
    Row("frames", std::to_string(racePhase.frames), std::to_string(garagePhase.frames));
    Row("wall time (s)", Figure(racePhase.wallSeconds, "%.1f"), Figure(garagePhase.wallSeconds, "%.1f"));
    const auto realTime = [](const Phase& p) {
        return p.wallSeconds > 0 ? std::optional<double>(p.simulatedSeconds / p.wallSeconds) : std::nullopt;
    };
    Row("x real time", Figure(realTime(racePhase), "%.0f"), Figure(realTime(garagePhase), "%.0f"));
    Row("RSS start (KiB)", Figure(static_cast<double>(start.rssKiB)), "");
    Row("RSS warm / end (KiB)", Figure(Rss(racePhase.warm)) + " / " + Figure(Rss(racePhase.end)),
        Figure(Rss(garagePhase.warm)) + " / " + Figure(Rss(garagePhase.end)));
    Row("heap warm / end (KiB)", Figure(Heap(racePhase.warm)) + " / " + Figure(Heap(racePhase.end)),
        Figure(Heap(garagePhase.warm)) + " / " + Figure(Heap(garagePhase.end)));
    const auto growth = [](const Phase& p) {
        const auto g = p.HeapGrowth();
        return g ? std::optional<double>(KiB(*g)) : std::nullopt;
    };
    const auto rssGrowth = [](const Phase& p) {
        return p.warm && p.end ? std::optional<double>(static_cast<double>(p.end->rssKiB - p.warm->rssKiB)) : std::nullopt;
    };
    Row("heap growth (KiB)", Figure(growth(racePhase), "%.1f"), Figure(growth(garagePhase), "%.1f"));
    Row("RSS growth (KiB)", Figure(rssGrowth(racePhase)), Figure(rssGrowth(garagePhase)));
    const auto per = [](std::optional<double> g, double scale) {
        return g && scale > 0 ? std::optional<double>(*g / scale) : std::nullopt;
    };
    Row("heap growth per 1000 races / h", Figure(per(growth(racePhase), racePhase.measured / 1000), "%.1f"),
        Figure(per(growth(garagePhase), garagePhase.measured), "%.2f"));
    const auto resources = [](const Phase& p, auto field, double scale = 1) {
        if (!p.warmResources || !p.endResources) return std::string("-");
        return Figure(static_cast<double>((*p.warmResources).*field) / scale) + " / " +
               Figure(static_cast<double>((*p.endResources).*field) / scale);
    };
    Row("open files warm / end", resources(racePhase, &soak::ResourceSample::openFiles),
        resources(garagePhase, &soak::ResourceSample::openFiles));
    Row("threads warm / end", resources(racePhase, &soak::ResourceSample::threads), resources(garagePhase, &soak::ResourceSample::threads));
    Row("GL objects warm / end", resources(racePhase, &soak::ResourceSample::glTotal),
        resources(garagePhase, &soak::ResourceSample::glTotal));
    const auto glPeaks = [](const Phase& p) {
        return Figure(static_cast<double>(p.glWarmPeak.Total())) + " / " + Figure(static_cast<double>(p.glPeak.Total()));
    };
    Row("GL peak warm-up / after (sum)", glPeaks(racePhase), glPeaks(garagePhase));
    Row("save.db warm / end (KiB)", resources(racePhase, &soak::ResourceSample::saveBytes, 1024),
        resources(garagePhase, &soak::ResourceSample::saveBytes, 1024));
    Row("log peak (KiB)", Figure(KiB(racePhase.logPeakBytes)), Figure(KiB(garagePhase.logPeakBytes)));
    const auto frameMs = [](const Phase& p) {
        if (p.frameMs.empty()) return std::string("-");
        return Figure(p.frameMs.front(), "%.3f") + " / " + Figure(p.frameMs.back(), "%.3f");
    };
    Row("ms per frame first / last", frameMs(racePhase), frameMs(garagePhase));
    Row("frame time drift (x)", Figure(racePhase.FrameDrift(), "%.2f"), Figure(garagePhase.FrameDrift(), "%.2f"));
    Row("gold after the hours", "", goldAfterHours);
    std::printf("  %-30s %s\n", "gold at end", goldAtEnd.c_str());

    if (failure.empty() && heapMeasured) {
        for (const auto& [name, phase] : {std::pair<const char*, const Phase*>{"races", &racePhase}, {"garage", &garagePhase}}) {
            const auto g = growth(*phase);
            if (g && *g > maxGrowthKiB) {
                char buf[160];
                std::snprintf(buf, sizeof buf, "the heap grew by %.1f KiB during the %s after the warm-up (bound %.0f KiB)", *g, name,
                              maxGrowthKiB);
                failure = buf;
                break;
            }
        }
    }
    for (const auto& [name, phase] : {std::pair<const char*, const Phase*>{"races", &racePhase}, {"garage", &garagePhase}}) {
        if (!failure.empty()) break;
        if (!phase->warmResources || !phase->endResources) continue;
        const soak::ResourceSample& warm = *phase->warmResources;
        const soak::ResourceSample& end = *phase->endResources;
        char buf[200] = "";
        const auto glGrown = GrownGlKind(phase->glWarmPeak, phase->glPeak);
        if (end.openFiles > warm.openFiles)
            std::snprintf(buf, sizeof buf, "open file descriptors grew from %d to %d during the %s", warm.openFiles, end.openFiles, name);
        else if (end.threads > warm.threads)
            std::snprintf(buf, sizeof buf, "threads grew from %d to %d during the %s", warm.threads, end.threads, name);
        else if (glGrown)
            std::snprintf(buf, sizeof buf, "GL %s grew from a peak of %lld in the warm-up to %lld during the %s",
                          engine::GlObjectKindName(*glGrown), static_cast<long long>(phase->glWarmPeak[*glGrown]),
                          static_cast<long long>(phase->glPeak[*glGrown]), name);
        else if (KiB(end.saveBytes - warm.saveBytes) > maxSaveGrowthKiB)
            std::snprintf(buf, sizeof buf, "save.db grew from %.0f to %.0f KiB during the %s (bound %.0f KiB)", KiB(warm.saveBytes),
                          KiB(end.saveBytes), name, maxSaveGrowthKiB);
        else if (KiB(phase->logPeakBytes) > maxLogKiB)
            std::snprintf(buf, sizeof buf, "the save's log reached %.0f KiB during the %s (bound %.0f KiB)", KiB(phase->logPeakBytes), name,
                          maxLogKiB);
        else if (const auto drift = phase->FrameDrift(); maxFrameDrift > 0 && drift && *drift > maxFrameDrift)
            std::snprintf(buf, sizeof buf, "frames took %.2fx as long at the end of the %s as after the warm-up (bound %.2fx)", *drift,
                          name, maxFrameDrift);
        failure = buf;
    }
    if (!failure.empty()) {
        std::fprintf(stderr, "drift-garage-soak: FAILED: %s\n", failure.c_str());
        return 1;
    }
    std::printf("drift-garage-soak: passed\n");
    return 0;
}
