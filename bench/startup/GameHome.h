#pragma once
// A folder the game keeps everything of one run in: its save and its local
// cloud backup (XDG_DATA_HOME) and its settings (XDG_CONFIG_HOME), so every
// run starts from exactly what the folder holds and leaves nothing behind.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace startupbench {

class GameHome {
public:
    // A new empty folder under the system's temporary folder; removed with
    // its contents when the object goes.
    explicit GameHome(const std::string& tag);
    ~GameHome();
    GameHome(const GameHome&) = delete;
    GameHome& operator=(const GameHome&) = delete;

    const std::filesystem::path& Path() const { return path; }
    // Copies everything of another home into this one (a save to start from).
    void CopyFrom(const GameHome& other) const;
    // Variables a game started in this home gets.
    std::vector<std::pair<std::string, std::string>> Environment() const;
    // Variables a game started here must not inherit (a configured cloud server).
    static std::vector<std::string> RemovedEnvironment();

private:
    std::filesystem::path path;
};

} // namespace startupbench
