#pragma once
// The real game as a child process, driven line by line through the
// automation protocol: one request out, one reply back, with a time limit.

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

// In a forked child: points the game's save and cloud folders under home
// (XDG_DATA_HOME, XDG_CONFIG_HOME; no server from the environment) and
// replaces the child with the game binary run with args.
[[noreturn]] void ExecGame(const std::filesystem::path& home, const std::vector<std::string>& args);

class GameProcess {
public:
    using Json = nlohmann::ordered_json;

    // Starts `binary --headless --automation` plus args, with its save and
    // cloud folders under home (XDG_DATA_HOME and XDG_CONFIG_HOME point there).
    // The game's log goes to logFile when one is given, else nowhere.
    GameProcess(const std::filesystem::path& home, std::vector<std::string> args = {},
                const std::filesystem::path& logFile = {});
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // Sends one line and waits for the reply; throws on time-out or exit.
    Json Send(const std::string& line, std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Sends one line without waiting for its reply.
    void Post(const std::string& line);
    Json SendJson(const Json& request) { return Send(request.dump()); }
    // Runs frames until the storage start-up has finished (it answers through
    // a worker thread, so this waits in real time too); returns the state.
    Json WaitForStartUp(std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Closes stdin and waits for the exit code.
    int Wait(std::chrono::milliseconds limit = std::chrono::seconds(30));
    // SIGKILL now.
    void Kill();
    pid_t Pid() const { return pid; }

private:
    pid_t pid = -1;
    int toChild = -1;
    int fromChild = -1;
    std::string buffer;
};
