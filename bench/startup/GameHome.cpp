/*
 * Gives each game run its own temporary data and config directories, handed over through the XDG
 * variables, and deletes them with the object.
 */
#include "GameHome.h"

#include <atomic>
#include <system_error>
#include <unistd.h>

namespace startupbench {
namespace {

// Keeps paths apart when one process makes several homes with the same tag.
std::atomic<int> homeCount{0};

} // namespace

GameHome::GameHome(const std::string& tag)
    : path(std::filesystem::temp_directory_path() /
           ("dg-startup-" + std::to_string(getpid()) + "-" + tag + "-" + std::to_string(homeCount++)))
{
    // Process ids are reused, so an earlier run may have left a directory of this name.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path / "data");
    std::filesystem::create_directories(path / "config");
}

GameHome::~GameHome()
{
    // A destructor must not throw, so a failed removal is passed over.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void GameHome::CopyFrom(const GameHome& other) const
{
    std::filesystem::copy(other.path, path, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

std::vector<std::pair<std::string, std::string>> GameHome::Environment() const
{
    return {{"XDG_DATA_HOME", (path / "data").string()}, {"XDG_CONFIG_HOME", (path / "config").string()}};
}

std::vector<std::string> GameHome::RemovedEnvironment() { return {"DG_CLOUD_URL", "DG_CLOUD_APP_ID", "DG_CLOUD_KEY"}; }

} // namespace startupbench
