#pragma once
// The real game driven through its automation protocol: one JSON line out,
// one JSON line back. Used to make the save a second launch starts from and
// to play a whole race for the peak-memory figures.

#include "ChildProcess.h"
#include "GameHome.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace startupbench {

class AutomatedGame {
public:
    using Json = nlohmann::json;

    // Starts `game --automation` (plus --headless when asked, plus args)
    // with everything kept in home; its log goes to home/game.log.
    AutomatedGame(const std::filesystem::path& game, const GameHome& home, bool headless, std::vector<std::string> args = {});

    // Throws std::runtime_error on no reply in time or a reply with "ok": false.
    Json Send(const Json& request, std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Runs frames until the save is loaded and `screen` is open; throws
    // when that does not happen within `limit` of real time.
    Json WaitForScreen(const std::string& screen, std::chrono::milliseconds limit);
    // Waits in steps of game time until `screen` is open; throws when it is
    // not open after `gameSeconds`.
    Json WaitGameTimeForScreen(const std::string& screen, double gameSeconds);
    // "quit", then the exit; throws unless the game ended with 0.
    ChildExit Quit();

    static bool IsOpen(const Json& state, const std::string& screen);
    pid_t Pid() const { return child.Pid(); }

private:
    std::filesystem::path log;
    ChildProcess child;
};

} // namespace startupbench
