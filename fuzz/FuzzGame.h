#pragma once
// A whole headless game for one fuzz input: a fresh World on a save folder of
// its own (the real SQLite store unless a store is handed in), the embedded
// cloud store in a folder of its own, the automation router, and the quit
// path (the save) when it goes. Nothing carries over from one input to the
// next, so an input that fails replays alone.

#include "engine/storage/KeyValueStore.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace engine {
class World;
} // namespace engine

namespace fuzz {

class FuzzGame {
public:
    using Json = nlohmann::ordered_json;

    // saveFile: a save.db copied into the fresh save folder first (empty: a
    // first launch). store: used instead of the SQLite save when given.
    explicit FuzzGame(const std::filesystem::path& saveFile = {}, std::unique_ptr<engine::KeyValueStore> store = nullptr);
    ~FuzzGame();
    FuzzGame(const FuzzGame&) = delete;
    FuzzGame& operator=(const FuzzGame&) = delete;

    // One automation line; aborts unless the reply is one JSON object with a
    // boolean "ok".
    Json Send(std::string_view line);
    Json State() { return Send(R"({"cmd":"state"})"); }
    bool IsOpen(std::string_view screen);
    void Frames(int n);
    // Frames until the storage start-up is done and a screen of play is
    // open; whether that happened.
    bool WaitForStartUp();
    // Frames (at most maxFrames) until the screen is open; whether it is.
    bool RunUntilOpen(std::string_view screen, int maxFrames);

    // The autopilot takes the wheel of every race from now on, so races
    // can be won.
    void DriveItself();

    engine::World& GetWorld();
    const std::filesystem::path& SaveFolder() const { return saveFolder; }

private:
    struct Parts;
    std::filesystem::path folder;
    std::filesystem::path saveFolder;
    std::unique_ptr<Parts> parts;
};

// Saves made once per process that the game inputs start from.
// A garage a month in with all twelve slots holding cars, pairs of each
// level side by side so that merges can happen.
const std::filesystem::path& FullBoardSave();

} // namespace fuzz
