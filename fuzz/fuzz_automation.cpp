// Automation lines: any text, one request per line, through the game's own
// command router on a headless game in a fresh World with the real SQLite
// save. The first line picks where the game stands when the lines begin:
//   #garage   a garage with all twelve slots full (the default)
//   #race     a race under way, started from that garage
//   #result   the result screen of a race lost at its first corner
// Every line must get exactly one reply, a JSON object with a boolean "ok".
// Screenshots (they write files) and quitting are left out, and frame counts
// are kept small so an input cannot stall the run.

#include "FuzzGame.h"
#include "FuzzSupport.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

enum class Start { Garage, Race, Result };

// Requests the harness keeps from the game; the router still parses them.
bool LeftOut(std::string_view line)
{
    const auto request = nlohmann::ordered_json::parse(line, nullptr, false);
    if (!request.is_object()) return false;
    const auto cmd = request.find("cmd");
    if (cmd == request.end() || !cmd->is_string()) return false;
    const std::string& name = cmd->get_ref<const std::string&>();
    if (name == "screenshot" || name == "quit") return true;
    const auto cap = [&](const char* key, double most) {
        const auto it = request.find(key);
        return it != request.end() && it->is_number() && it->get<double>() > most;
    };
    return cap("n", 30) || cap("seconds", 0.5) || cap("frames", 30);
}

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "fuzz_automation: %s\n", what.c_str());
    std::abort();
}

void Reach(fuzz::FuzzGame& game, Start start)
{
    if (!game.WaitForStartUp()) Fail("the seeded save did not start");
    if (!game.IsOpen("MainUI")) Fail("the seeded save did not start in the garage");
    if (start == Start::Garage) return;
    game.Send(R"({"cmd":"tap","node":"beginBtn"})");
    if (!game.RunUntilOpen("GameUI", 600)) Fail("the race did not open from the garage");
    game.Frames(240); // past the countdown: the car is driving
    if (start == Start::Race) return;
    // Nobody drifts: the car falls at the first corner and the race is lost.
    if (!game.RunUntilOpen("ResultUI", 3600)) Fail("the race did not reach its result");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLogs();
    (void)fuzz::FullBoardSave();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string_view> lines = fuzz::SplitLines(fuzz::AsText(data, size));
    Start start = Start::Garage;
    if (!lines.empty() && (lines.front() == "#race" || lines.front() == "#result" || lines.front() == "#garage")) {
        start = lines.front() == "#race" ? Start::Race : lines.front() == "#result" ? Start::Result : Start::Garage;
        lines.erase(lines.begin());
    }
    fuzz::FuzzGame game(fuzz::FullBoardSave());
    Reach(game, start);
    for (std::string_view line : lines)
        if (!LeftOut(line)) game.Send(line);
    return 0;
}
