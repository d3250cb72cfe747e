/*
 * Runs the game as a child process with its standard input and output on two pipes, and reads one
 * JSON reply for each line sent. The constructor forks and the child becomes the game through
 * ExecGame, while the parent keeps the far ends of the pipes. Send takes the next line it finds as
 * its reply, so an unread reply to an earlier Post would be mistaken for it.
 */
#include "GameProcess.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// Replaces the calling process and does not return, so it belongs in a forked child.
void ExecGame(const std::filesystem::path& home, const std::vector<std::string>& args)
{
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    unsetenv("DG_CLOUD_URL");
    std::vector<std::string> all{DG_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails; _exit skips the exit handlers inherited from the parent, and
    // Wait then reports 127.
    _exit(127);
}

GameProcess::GameProcess(const std::filesystem::path& home, std::vector<std::string> args, const std::filesystem::path& logFile)
{
    std::filesystem::create_directories(home);
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("GameProcess: pipe failed");
    pid = fork();
    if (pid < 0) throw std::runtime_error("GameProcess: fork failed");
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0 && !std::getenv("DG_E2E_SHOW_LOG")) dup2(devnull, 2);
        if (!logFile.empty()) {
            const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (log >= 0) dup2(log, 2);
        }
        close(in[1]);
        close(out[0]);
        std::vector<std::string> all{"--headless", "--automation", "--seed", "7"};
        all.insert(all.end(), args.begin(), args.end());
        ExecGame(home, all);
    }
    close(in[0]);
    // If the parent kept this write end, read would never see the end of a dead game's output.
    close(out[1]);
    toChild = in[1];
    fromChild = out[0];
    // Holds for the whole test process: a write to a dead game then fails and Post throws, instead
    // of the signal ending the tests.
    signal(SIGPIPE, SIG_IGN);
}

GameProcess::~GameProcess()
{
    if (pid > 0) {
        Kill();
        waitpid(pid, nullptr, 0);
    }
    if (toChild >= 0) close(toChild);
    if (fromChild >= 0) close(fromChild);
}

void GameProcess::Post(const std::string& line)
{
    const std::string out = line + "\n";
    if (write(toChild, out.data(), out.size()) != static_cast<ssize_t>(out.size())) throw std::runtime_error("GameProcess: the game stopped reading");
}

GameProcess::Json GameProcess::Send(const std::string& line, std::chrono::milliseconds limit)
{
    Post(line);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (auto nl = buffer.find('\n'); nl != std::string::npos) {
            std::string reply = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            return Json::parse(reply);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) throw std::runtime_error("GameProcess: no reply to " + line);
        pollfd p{fromChild, POLLIN, 0};
        // A timeout or an interrupted poll goes round again, where the time left decides.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[4096];
        const ssize_t n = read(fromChild, chunk, sizeof chunk);
        if (n <= 0) throw std::runtime_error("GameProcess: the game exited before replying to " + line);
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

GameProcess::Json GameProcess::WaitForStartUp(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        Send(R"({"cmd":"frames","n":2})");
        Json state = Send(R"({"cmd":"state"})");
        // Past the deadline the last state is returned as it is, so callers check isInit
        // themselves.
        if (state["db"]["isInit"] == true || std::chrono::steady_clock::now() > deadline) return state;
        usleep(2000);
    }
}

int GameProcess::Wait(std::chrono::milliseconds limit)
{
    if (toChild >= 0) {
        close(toChild);
        toChild = -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            pid = -1;
            // Death by a signal is reported above 128: SIGKILL, 9, gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        usleep(10000);
    }
    throw std::runtime_error("GameProcess: the game did not exit in time");
}

void GameProcess::Kill()
{
    // Once Wait has collected the child, pid is -1, and kill with -1 would signal every process it
    // may reach.
    if (pid > 0) kill(pid, SIGKILL);
}
