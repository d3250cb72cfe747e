#pragma once
// The real game run once to its end, as a player's shell would start it, and
// what a save folder holds, to tell whether a run touched it.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

struct GameRun {
    // 128 + the signal when a signal ended it.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the binary with exactly `args` (nothing added), its save and cloud
// folders under home as GameProcess sets them, `input` on stdin; kills it
// and throws when it has not ended within `limit`.
GameRun RunGameOnce(const std::filesystem::path& home, const std::vector<std::string>& args, const std::string& input = "",
                    std::chrono::milliseconds limit = std::chrono::seconds(60));

// Every file under folder (relative name -> its bytes and its mode); empty
// when the folder is missing.
struct FileState {
    std::string bytes;
    unsigned mode = 0;
    bool operator==(const FileState&) const = default;
};
// How a test failure shows a file: its size and mode, not its bytes.
std::ostream& operator<<(std::ostream& out, const FileState& file);
std::map<std::string, FileState> FolderState(const std::filesystem::path& folder);

// A text value of a save file, read straight from the file rather than from
// what the game says of itself; nothing when the file or the key is missing.
std::optional<std::string> SavedText(const std::filesystem::path& db, const char* key);
