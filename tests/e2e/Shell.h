#pragma once
// A shell command run to its end, for the tests that start the game or its
// scripts as a newcomer would from a terminal.

#include <filesystem>
#include <string>

struct ShellRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs `sh -c command`, stdin from /dev/null, and collects both streams.
ShellRun RunShell(const std::string& command);

// A fresh, empty folder under the temporary folder, named for the test.
std::filesystem::path FreshFolder(const std::string& name);

// Every regular file below root with its bytes, as one text to compare.
std::string FolderContents(const std::filesystem::path& root);

// The text in single quotes for sh.
std::string ShellQuote(const std::string& text);
