/*
 * Maps resource paths to files under one root and reads them from disk. Exists, LoadText and List
 * all pass through Resolve first, so a malformed path throws ResourceError from each of them.
 * Nothing is cached.
 */
#include "engine/resources/ResourceStore.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace engine {

ResourceStore::ResourceStore(std::filesystem::path r) : root(std::filesystem::weakly_canonical(std::move(r))) {}

std::filesystem::path ResourceStore::Resolve(std::string_view path, std::string_view extension) const
{
    const std::string shown(path);
    if (path.empty()) throw ResourceError("ResourceStore: empty resource path");
    if (path.find('\0') != std::string_view::npos || path.find('\\') != std::string_view::npos)
        throw ResourceError("ResourceStore: invalid character in resource path \"" + shown + "\"");
    // The extension is joined as plain text and must bring its own dot: "Cfg/car_attr" and ".json"
    // give "Cfg/car_attr.json".
    const std::filesystem::path relative(std::string(path) + std::string(extension));
    // On Windows "C:x" has a root name without being absolute, and joining it could discard the
    // root.
    if (relative.is_absolute() || relative.has_root_name())
        throw ResourceError("ResourceStore: resource path \"" + shown + "\" must be relative to the resource root");
    // Whole path parts are compared, so "a..b" passes, while "a/../b" is refused although it would
    // stay inside.
    for (const auto& part : relative)
        if (part == "..") throw ResourceError("ResourceStore: resource path \"" + shown + "\" leaves the resource root");
    return root / relative.lexically_normal();
}

bool ResourceStore::Exists(std::string_view path, std::string_view extension) const
{
    std::error_code ec;
    // File system errors count as not existing.
    return std::filesystem::is_regular_file(Resolve(path, extension), ec);
}

std::string ResourceStore::LoadText(std::string_view path, std::string_view extension) const
{
    const auto file = Resolve(path, extension);
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ResourceError("ResourceStore: resource \"" + std::string(path) + "\" not found (" + file.string() + ")");
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file is not an error and yields an empty string.
    if (in.bad()) throw ResourceError("ResourceStore: resource \"" + std::string(path) + "\" could not be read");
    return text.str();
}

std::vector<std::string> ResourceStore::List(std::string_view folder, std::string_view extension) const
{
    std::vector<std::string> out;
    const auto dir = Resolve(folder, "");
    std::error_code ec;
    // A folder that cannot be opened gives an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != extension) continue;
        std::string base(folder);
        if (!base.empty() && base.back() != '/') base += '/';
        // "Cfg" holding car_attr.json yields "Cfg/car_attr", which LoadText accepts again.
        out.push_back(base + entry.path().stem().string());
    }
    // Directory iteration has no specified order.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace engine
