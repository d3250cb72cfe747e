// drift-garage-economy: plays the garage headless with the game's own code
// as three kinds of player and draws their curves.
//
//   drift-garage-economy play --kind never|some|always --hours H --csv FILE
//   drift-garage-economy chart --out DIR [--before FILE.csv]... FILE.csv...
//
// tools/economy/run-economy runs the three players side by side and draws
// the pictures shown in the README.

#include "EconomyCsv.h"
#include "EconomyPlayer.h"
#include "SvgChart.h"

#include "SoakGame.h"

#include "engine/core/Log.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs one player from a fresh save and writes the result. The kind is parsed first, so an unknown
// word throws before any folder is touched.
int Play(const std::string& kind, double hours, const fs::path& csv, std::uint64_t seed, const fs::path& resDir)
{
    const economy::VideoHabit habit = economy::ParseVideoHabit(kind);
    // The kind and process id keep players that run side by side out of each other's saves.
    // Clearing the folder first matters because ids are reused, and an old save would not begin at
    // the first launch.
    const fs::path work = fs::temp_directory_path() / ("drift-garage-economy-" + kind + "-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "save");
    fs::create_directories(work / "cloud");
    const auto started = std::chrono::steady_clock::now();
    economy::PlayerRun run;
    run.kind = kind;
    {
        // The inner block ends the game before its folders are deleted. The player holds a
        // reference to the game, so it is declared after it and destroyed before it.
        soak::SoakGameDef def;
        def.resourceRoot = resDir;
        def.dataDir = work / "save";
        def.cloudDir = work / "cloud";
        def.seed = seed;
        soak::SoakGame game(def);
        economy::EconomyPlayer player(game, habit);
        player.Start();
        player.Play(hours);
        // Copied out here because both getters return references into the player, which is gone
        // after the block.
        run.samples = player.Samples();
        run.tally = player.GetTally();
    }
    // Reached only when the run completes; an exception leaves the work folder in place.
    fs::remove_all(work);
    economy::WriteCsv(csv, run);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The hours printed are those asked for, while the seconds are real time, cleanup and CSV
    // writing included.
    std::printf("%s: %.1f hours played in %.0f s; best level %d; %d cars bought, %d merges, %d gifts, %d races, %d videos\n", kind.c_str(),
                hours, wall, run.samples.empty() ? 0 : run.samples.back().bestLevel, run.tally.carsBought, run.tally.merges,
                run.tally.giftsOpened, run.tally.races, run.tally.videos);
    return EXIT_SUCCESS;
}

int Chart(const fs::path& out, const std::vector<std::string>& files, const std::vector<std::string>& beforeFiles)
{
    // All the input is read before the output folder is created, so a malformed CSV stops the
    // command without leaving any pictures.
    std::vector<economy::PlayerRun> runs;
    for (const std::string& f : files) runs.push_back(economy::ReadCsv(f));
    std::vector<economy::PlayerRun> before;
    for (const std::string& f : beforeFiles) before.push_back(economy::ReadCsv(f));
    fs::create_directories(out);
    for (const economy::Picture& picture : economy::Pictures(runs, before)) {
        std::ofstream file(out / picture.file);
        file << economy::DrawChart(picture.desc, picture.series);
        // A file that failed to open also leaves the stream false and the write without effect, so
        // this one test covers it too.
        if (!file) throw std::runtime_error("cannot write " + (out / picture.file).string());
    }
    // The table goes to standard output, apart from the pictures, so it can be redirected into a
    // document.
    std::cout << economy::SummaryTable(runs, before);
    return EXIT_SUCCESS;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Plays the garage as three kinds of player and draws their curves."};
    // Exactly one subcommand must be given, which is why the code after parsing tests only for
    // play and takes chart otherwise.
    app.require_subcommand(1);
    CLI::App* play = app.add_subcommand("play", "Play one kind of player and write its samples as CSV");
    std::string kind;
    double hours = 60;
    std::string csv;
    std::uint64_t seed = 1;
    // The default is a path fixed at build time; the check on the option below applies to a folder
    // given on the command line.
    std::string resDir = DG_RES_DIR;
    play->add_option("--kind", kind, "never, some or always: the rewarded videos this player takes")->required();
    play->add_option("--hours", hours, "Hours of play")->check(CLI::Range(0.1, 1000.0));
    play->add_option("--csv", csv, "Where to write the samples")->required();
    play->add_option("--seed", seed, "Seed of the game's random draws");
    play->add_option("--res-dir", resDir, "The game's resource folder")->check(CLI::ExistingDirectory);
    CLI::App* chart = app.add_subcommand("chart", "Draw the SVG pictures of several players' samples");
    std::string out;
    std::vector<std::string> files;
    std::vector<std::string> beforeFiles;
    chart->add_option("--out", out, "Folder of the pictures")->required();
    // An option bound to a vector would otherwise take all the values after it. With extra
    // arguments off, "--before a.csv b.csv" puts a.csv in beforeFiles and leaves b.csv for the
    // positional files.
    chart->add_option("--before", beforeFiles, "A CSV file of a run on earlier tables, drawn dashed (repeat for each)")
        ->check(CLI::ExistingFile)
        ->allow_extra_args(false);
    chart->add_option("files", files, "CSV files written by play")->required()->check(CLI::ExistingFile);
    // This macro returns from main by itself on a bad command line or a request for help, so
    // nothing below runs then.
    CLI11_PARSE(app, argc, argv);

    engine::log::SetConsoleLevel(engine::log::Level::Warn);
    // The parser does not check the word given to --kind, so a wrong one surfaces here as an
    // exception. Any std::exception becomes one line on stderr and a failing exit code, which a
    // calling script can test.
    try {
        if (*play) return Play(kind, hours, csv, seed, resDir);
        return Chart(out, files, beforeFiles);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "drift-garage-economy: %s\n", e.what());
        return EXIT_FAILURE;
    }
}
