/*
 * Runs the game binary as a forked child and reads back what it left on disk. The run feeds stdin
 * through a pipe, collects both output streams under one deadline, and folds the wait status into
 * a single exit code. The folder and database readers need no running game, so a test can take a
 * snapshot before and after a run and compare the two with ==.
 */
#include "GameRun.h"

#include "GameProcess.h"

#include <sqlite3.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

GameRun RunGameOnce(const std::filesystem::path& home, const std::vector<std::string>& args, const std::string& input,
                    std::chrono::milliseconds limit)
{
    std::filesystem::create_directories(home);
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("RunGameOnce: pipe failed");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("RunGameOnce: fork failed");
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The child must drop its copy of in[1] too: while any write end stays open, its stdin
        // never reaches end of file.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        ExecGame(home, args);
    }
    // With out[1] or err[1] still open here, the reads below would never see end of file and the
    // loop would run into the deadline.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // A game that exits without reading its input now makes write fail, and this function throw,
    // instead of the signal ending the test process. The setting is process-wide and stays.
    signal(SIGPIPE, SIG_IGN);
    if (!input.empty() && write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        throw std::runtime_error("RunGameOnce: the game did not take its input");
    close(in[1]);

    GameRun run;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    while (open > 0) {
        // Recomputed each round, so steady output can't stretch the limit. The cast truncates:
        // less than 1 ms left counts as time up.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            throw std::runtime_error("RunGameOnce: the game did not end in time");
        }
        if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char chunk[4096];
            const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                sinks[i]->append(chunk, static_cast<std::size_t>(n));
                continue;
            }
            close(fds[i].fd);
            // poll skips negative descriptors, so the other stream keeps its index and its sink.
            fds[i].fd = -1;
            --open;
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // An exit with 3 gives 3; death by SIGKILL (9) gives 137.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

std::map<std::string, FileState> FolderState(const std::filesystem::path& folder)
{
    std::map<std::string, FileState> state;
    std::error_code error;
    // With the error code, a missing folder yields no entries instead of an exception.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        struct stat info {};
        // lstat describes a link itself, so links and folders are recorded with their mode and
        // empty bytes.
        if (lstat(entry.path().c_str(), &info) != 0) continue;
        FileState file;
        file.mode = info.st_mode & 07777;
        if (S_ISREG(info.st_mode)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            file.bytes = bytes.str();
        }
        state[std::filesystem::relative(entry.path(), folder).string()] = file;
    }
    return state;
}

std::ostream& operator<<(std::ostream& out, const FileState& file)
{
    return out << file.bytes.size() << " bytes, mode " << std::oct << file.mode << std::dec;
}

std::optional<std::string> SavedText(const std::filesystem::path& db, const char* key)
{
    sqlite3* handle = nullptr;
    std::optional<std::string> text;
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* select = nullptr;
        if (sqlite3_prepare_v2(handle, "SELECT text FROM kv WHERE key = ?1", -1, &select, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(select, 1, key, -1, SQLITE_STATIC);
            // A NULL column counts as no value. The text is copied here because SQLite's pointer
            // dies with the statement.
            if (sqlite3_step(select) == SQLITE_ROW && sqlite3_column_text(select, 0))
                text = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        }
        sqlite3_finalize(select);
    }
    sqlite3_close(handle);
    return text;
}

