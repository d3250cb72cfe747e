#pragma once
// Resources by path, rooted at the game's res/ folder. Paths are the game's
// own ("Cfg/car_attr", "Prefab/UI/MainUI"); the store adds the extension
// and refuses any path that would leave the root.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ResourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ResourceStore {
public:
    explicit ResourceStore(std::filesystem::path root);

    const std::filesystem::path& Root() const { return root; }
    // The file behind a resource path; throws ResourceError for a path that
    // is absolute, empty or climbs out of the root.
    std::filesystem::path Resolve(std::string_view path, std::string_view extension) const;
    bool Exists(std::string_view path, std::string_view extension) const;
    // Whole text of a resource; throws ResourceError naming the path when it
    // is missing or unreadable.
    std::string LoadText(std::string_view path, std::string_view extension = ".json") const;
    // Every resource path (without extension) directly inside a folder, sorted.
    std::vector<std::string> List(std::string_view folder, std::string_view extension) const;

private:
    std::filesystem::path root;
};

} // namespace engine
