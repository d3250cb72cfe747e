#pragma once
// Command-line options of the drift-garage executable.

#include "launcher/SessionOptions.h"

#include <cstdint>
#include <optional>
#include <string>

struct LaunchOptions {
    bool headless = false;
    std::optional<std::int64_t> frames;
    std::uint64_t seed = 0;
    bool seedGiven = false;
    std::string resourceDir;
    std::string dataDir;
    int windowWidth = 450;
    int windowHeight = 800;
    bool verbose = false;
    bool automation = false;
    double clockOffset = 0;
    std::string adId;
    // Races drive themselves (demos).
    bool autopilot = false;
    // Start-up timing: report the first frame the player can act on, then quit.
    bool exitWhenInteractive = false;
    SessionOptions session;
};

// Parses argv; returns the process exit code to end with when the options
// ask for it (--help, a bad option), nothing when the game should run.
std::optional<int> ParseLaunchOptions(int argc, char** argv, LaunchOptions& out);
