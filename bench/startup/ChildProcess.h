#pragma once
// A program started for one measurement: its stdin and stdout are pipes, its
// stderr goes to a file (kept for when the run fails), and its environment
// is ours with some variables set or removed. The moment just before it is
// started is noted on the monotonic clock, which the child reads too.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace startupbench {

struct ChildDef {
    std::vector<std::string> argv;
    std::vector<std::pair<std::string, std::string>> setEnv;
    std::vector<std::string> unsetEnv;
    std::filesystem::path stderrFile = "/dev/null";
};

struct ChildExit {
    // Exit status, or 128 + signal.
    int code = -1;
    // Peak resident set of the child (ru_maxrss), KiB.
    long maxRssKiB = 0;
};

// What a running process holds now, from /proc/PID: its anonymous resident
// memory (heap, stacks, a software GL driver's textures and compiled
// shaders) and its private memory (anonymous and file pages no other
// process shares), MiB; 0 when the process is gone.
struct ProcessMemory {
    double anonMb = 0;
    double privateMb = 0;
};
ProcessMemory MemoryOf(pid_t pid);

class ChildProcess {
public:
    // Throws std::runtime_error when the program cannot be started.
    explicit ChildProcess(const ChildDef& def);
    // A child still running is killed (SIGKILL, by its pid) and reaped.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // steady_clock (CLOCK_MONOTONIC) just before the child was started, ns.
    std::int64_t StartNs() const { return startNs; }
    pid_t Pid() const { return pid; }

    // The next line the child writes to stdout; nothing when it closes
    // stdout or the time runs out first.
    std::optional<std::string> ReadLine(std::chrono::milliseconds limit);
    // Throws std::runtime_error when the child no longer reads.
    void WriteLine(const std::string& line);
    void CloseStdin();
    // Waits for the child to end; on time-out it is killed and the exit
    // says so (code 128 + SIGKILL).
    ChildExit Wait(std::chrono::milliseconds limit);

private:
    pid_t pid = -1;
    int toChild = -1;
    int fromChild = -1;
    std::int64_t startNs = 0;
    std::string buffer;
    std::optional<ChildExit> exited;
};

} // namespace startupbench
