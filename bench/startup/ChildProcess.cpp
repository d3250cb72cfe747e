/*
 * Starts a program with pipes on its stdin and stdout, exchanges lines with it, and collects its
 * exit status and peak memory. The constructor owns the whole set-up and undoes it on failure;
 * after that the object holds two descriptors and a pid that must be reaped exactly once. Wait
 * records the exit for that purpose, and the destructor kills and reaps only when none is
 * recorded.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace startupbench {
namespace {

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::vector<std::string> ChildEnvironment(const ChildDef& def)
{
    std::vector<std::string> out;
    auto overridden = [&](std::string_view entry) {
        // Only the part before the first '=' is compared, so "HOME=/x" is matched as "HOME".
        const std::string_view name = entry.substr(0, entry.find('='));
        for (const auto& n : def.unsetEnv)
            if (n == name) return true;
        for (const auto& [n, v] : def.setEnv)
            if (n == name) return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!overridden(*e)) out.emplace_back(*e);
    // Inherited copies of these names were dropped above, so the new value is the only one. A name
    // in both lists ends up set.
    for (const auto& [n, v] : def.setEnv) out.push_back(n + "=" + v);
    return out;
}

// The pointers lead into the strings' own buffers, so the vector must stay alive and unchanged
// until the spawn is done. The closing null marks the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

ChildExit FromStatus(int status, const rusage& usage)
{
    ChildExit e;
    // Exit status 3 stays 3; death by SIGKILL (9) becomes 137.
    e.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    e.maxRssKiB = usage.ru_maxrss;
    return e;
}

} // namespace

ChildProcess::ChildProcess(const ChildDef& def)
{
    if (def.argv.empty()) throw std::runtime_error("ChildProcess: no program");
    int in[2], out[2];
    // Close-on-exec keeps these four descriptors out of the child; the copies dup2 makes on 0 and
    // 1 lose the flag. A child holding the write end of its own stdin would never see it close.
    if (pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("ChildProcess: pipe failed");
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        throw std::runtime_error("ChildProcess: pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, def.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<std::string> args = def.argv;
    std::vector<std::string> env = ChildEnvironment(def);
    auto argp = Pointers(args);
    auto envp = Pointers(env);
    startNs = NowNs();
    // Does no PATH search, so argv[0] must be a path. Errors come back as the return value, not in
    // errno.
    const int rc = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends must be closed here: with out[1] still open in this process, ReadLine would
    // never see the end of the output.
    close(in[0]);
    close(out[1]);
    toChild = in[1];
    fromChild = out[0];
    if (rc != 0) {
        // The destructor does not run when a constructor throws, so the descriptors are closed by
        // hand.
        pid = -1;
        close(toChild);
        close(fromChild);
        throw std::runtime_error("ChildProcess: cannot start " + def.argv[0] + ": " + std::strerror(rc));
    }
    // A child that stops reading must not take this process down with it.
    std::signal(SIGPIPE, SIG_IGN);
}

ChildProcess::~ChildProcess()
{
    // Once reaped, the pid may belong to another process and must not be signalled.
    if (pid > 0 && !exited) {
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    if (toChild >= 0) close(toChild);
    if (fromChild >= 0) close(fromChild);
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // One read may bring several lines: "a\nb\n" returns "a" now and leaves "b\n" for the next
        // call, which then needs no poll.
        if (const auto nl = buffer.find('\n'); nl != std::string::npos) {
            std::string line = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || fromChild < 0) return std::nullopt;
        pollfd p{fromChild, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        // A time-out goes round again and ends at the deadline check above.
        if (ready <= 0) continue;
        char chunk[4096];
        const ssize_t n = read(fromChild, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

void ChildProcess::WriteLine(const std::string& line)
{
    const std::string out = line + "\n";
    std::size_t done = 0;
    while (done < out.size()) {
        // A pipe may take only part of the text, so the rest is sent from where it stopped. With
        // SIGPIPE ignored, a closed reader shows up as an error here.
        const ssize_t n = write(toChild, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("ChildProcess: the child stopped reading");
        done += static_cast<std::size_t>(n);
    }
}

void ChildProcess::CloseStdin()
{
    if (toChild >= 0) close(toChild);
    toChild = -1;
}

ChildExit ChildProcess::Wait(std::chrono::milliseconds limit)
{
    // A child can be reaped only once, so later calls get the recorded exit.
    if (exited) return *exited;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        rusage usage{};
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) {
            exited = FromStatus(status, usage);
            return *exited;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // If the child ended by itself just before the kill, its own status is what gets
            // reported.
            wait4(pid, &status, 0, &usage);
            exited = FromStatus(status, usage);
            return *exited;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

ProcessMemory MemoryOf(pid_t pid)
{
    ProcessMemory m;
    // Reads the number after the colon and turns KiB into MiB: "RssAnon: 2048 kB" gives 2.
    auto kib = [](const std::string& line) { return std::strtod(line.c_str() + line.find(':') + 1, nullptr) / 1024.0; };
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("RssAnon:", 0) == 0) m.anonMb = kib(line);
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(rollup, line);)
        if (line.rfind("Private_Clean:", 0) == 0 || line.rfind("Private_Dirty:", 0) == 0) m.privateMb += kib(line);
    return m;
}

} // namespace startupbench
