/*
 * Runs shell commands through popen and reads folders back as text, so that tests can compare what
 * a command printed and left on disk. Standard output comes through the pipe, while stderr goes to
 * a temporary file that is read once the command has ended. Names of temporary paths carry the
 * process id, which keeps test processes running side by side apart.
 */
#include "Shell.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    // Inside single quotes sh knows no escape, so a quote closes the string, adds an escaped quote
    // and opens it again: it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

ShellRun RunShell(const std::string& command)
{
    static int runs = 0;
    const auto errFile = std::filesystem::temp_directory_path() / ("dg-e2e-shell-" + std::to_string(getpid()) + "-" + std::to_string(++runs));
    ShellRun run;
    // The parentheses make both redirections hold for a whole list such as "a; b", not just its
    // last command.
    FILE* pipe = popen(("(" + command + ") </dev/null 2>" + ShellQuote(errFile.string())).c_str(), "r");
    if (!pipe) return run;
    char chunk[4096];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) run.out.append(chunk, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = ReadFile(errFile);
    std::filesystem::remove(errFile);
    return run;
}

std::filesystem::path FreshFolder(const std::string& name)
{
    auto folder = std::filesystem::temp_directory_path() / ("dg-e2e-" + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

std::string FolderContents(const std::filesystem::path& root)
{
    if (!std::filesystem::exists(root)) return "(none)";
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = std::filesystem::relative(entry.path(), root).string();
        entries.push_back(entry.is_regular_file() ? name + ": " + ReadFile(entry.path()) : name + "/");
    }
    // Directory iteration has no fixed order; sorting makes equal folders give equal text.
    std::sort(entries.begin(), entries.end());
    std::string all;
    for (const auto& e : entries) all += e + "\n";
    return all;
}
