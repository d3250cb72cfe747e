/*
 * Runs the game as a child process and talks to it in strict turns: Send writes one JSON request
 * and blocks for its one reply. The waiting methods are loops of such requests that move the game
 * on and look at its state until a screen shows up. Quit comes last, since it closes the child's
 * stdin.
 */
#include "AutomatedGame.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace startupbench {
namespace {

ChildDef Definition(const std::filesystem::path& game, const GameHome& home, bool headless, std::vector<std::string> args)
{
    ChildDef def;
    def.argv = {game.string(), "--automation"};
    if (headless) def.argv.push_back("--headless");
    def.argv.insert(def.argv.end(), args.begin(), args.end());
    def.setEnv = home.Environment();
    def.unsetEnv = GameHome::RemovedEnvironment();
    def.stderrFile = home.Path() / "game.log";
    return def;
}

// Keeps the last 600 bytes, so a 1,000-byte log is quoted from offset 400, possibly in mid-line. A
// file that cannot be opened gives an empty string.
std::string LogTail(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    return text.size() > 600 ? text.substr(text.size() - 600) : text;
}

} // namespace

// The home must outlive this object, because its destructor deletes the directory the child works
// in.
AutomatedGame::AutomatedGame(const std::filesystem::path& game, const GameHome& home, bool headless, std::vector<std::string> args)
    : log(home.Path() / "game.log"), child(Definition(game, home, headless, std::move(args)))
{
}

AutomatedGame::Json AutomatedGame::Send(const Json& request, std::chrono::milliseconds limit)
{
    child.WriteLine(request.dump());
    const auto line = child.ReadLine(limit);
    if (!line) throw std::runtime_error("the game gave no reply to " + request.dump() + "; its log ends: " + LogTail(log));
    // Parsing without exceptions turns bad JSON into a discarded value, so it ends in the same
    // error as a refusal. A reply with no "ok" counts as refused too.
    Json reply = Json::parse(*line, nullptr, false);
    if (reply.is_discarded() || !reply.is_object() || reply.value("ok", false) != true)
        throw std::runtime_error("the game refused " + request.dump() + ": " + *line);
    return reply;
}

bool AutomatedGame::IsOpen(const Json& state, const std::string& screen)
{
    if (!state.contains("screens")) return false;
    for (const auto& s : state["screens"])
        if (s == screen) return true;
    return false;
}

AutomatedGame::Json AutomatedGame::WaitForScreen(const std::string& screen, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        Send({{"cmd", "frames"}, {"n", 2}});
        Json state = Send({{"cmd", "state"}});
        const bool loaded = state.contains("db") && state["db"].value("isInit", false);
        // An open screen alone is not enough, as the save may still be loading. The deadline is
        // tested after this look, so even a limit of 0 gets one try.
        if (loaded && IsOpen(state, screen)) return state;
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("the game did not reach " + screen + " with its save loaded: " + state.dump());
        // The storage start-up answers from a worker thread, in real time.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

AutomatedGame::Json AutomatedGame::WaitGameTimeForScreen(const std::string& screen, double gameSeconds)
{
    constexpr double step = 0.5;
    Json state;
    // Looks first and waits after: with gameSeconds 2 the state is read at 0, 0.5, 1, 1.5 and 2 s.
    for (double waited = 0; waited <= gameSeconds; waited += step) {
        state = Send({{"cmd", "state"}});
        if (IsOpen(state, screen)) return state;
        Send({{"cmd", "wait"}, {"seconds", step}}, std::chrono::seconds(30));
    }
    throw std::runtime_error(screen + " did not open within " + std::to_string(gameSeconds) + " s of game time: " + state.dump());
}

ChildExit AutomatedGame::Quit()
{
    Send({{"cmd", "quit"}});
    child.CloseStdin();
    // A child that outstays the 30 s is killed and comes back as 137 (128 + 9), so it fails the
    // check below.
    const ChildExit exit = child.Wait(std::chrono::seconds(30));
    if (exit.code != 0) throw std::runtime_error("the game ended with " + std::to_string(exit.code) + " after quit; its log ends: " + LogTail(log));
    return exit;
}

} // namespace startupbench
