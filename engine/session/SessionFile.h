#pragma once
// A recorded session: one JSON object per line. The first line is the
// header (what the run started from); every other line belongs to one frame
// ("f", counting from 1) and holds what reached the game from outside in
// that frame, or the state digest after it. The README documents the format.

#include "engine/core/InputEvent.h"
#include "engine/platform/Platform.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

inline constexpr int kSessionFormat = 1;

class SessionFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SessionHeader {
    std::string version;
    std::uint64_t seed = 0;
    // The starting save's digest (SaveDigest), and the save itself:
    // [[key, "int"|"float"|"string", value], ...]; null when the file
    // carries only the digest.
    std::string save;
    nlohmann::ordered_json saveData;
    std::int64_t clockStart = 0;
    double clockOffset = 0;
    // The frame duration recorded frames have unless they say otherwise.
    double step = 1.0 / 60.0;
    WindowSize window;
    std::string adId;
    // The cloud backend the game's state names ("local", "rest").
    std::string cloud;
    bool headless = true;
    // Races drove themselves (--autopilot).
    bool autopilot = false;
};

// A section name and its digest, in the order the state lists them.
using StateDigest = std::vector<std::pair<std::string, std::string>>;

// One line of the file after the header.
struct SessionEntry {
    std::int64_t frame = 0;
    nlohmann::ordered_json body;
    // 1-based line in the file, for messages.
    std::size_t line = 0;
};

nlohmann::ordered_json EventToJson(const InputEvent& event);
// Throws SessionFileError naming what is wrong with the event.
InputEvent EventFromJson(const nlohmann::ordered_json& json);

class SessionWriter {
public:
    // Throws SessionFileError when the file cannot be made.
    SessionWriter(const std::filesystem::path& file, const SessionHeader& header);
    // Appends {"f":frame, ...body}.
    void Write(std::int64_t frame, const nlohmann::ordered_json& body);
    // Pushes what was written to the disk (lines are buffered between digests).
    void Flush();

private:
    std::filesystem::path path;
    std::ofstream out;
};

struct Session {
    SessionHeader header;
    std::vector<SessionEntry> entries;
    // The last frame the recording covers.
    std::int64_t lastFrame = 0;
};

// Reads and checks a whole recording; throws SessionFileError naming the
// file, the line and what is wrong.
Session ReadSession(const std::filesystem::path& file);

} // namespace engine
