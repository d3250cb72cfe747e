/*
 * Keeps one set of loaded fonts per World and finds a family's bold file beside the regular one.
 * Get and Default both store what they load in the fonts map, which owns it, so the references
 * they return last as long as the library. Default remembers its choice in defaultFont after the
 * first successful call.
 */
#include "engine/gui/FontLibrary.h"

#include "engine/resources/ResourceStore.h"
#include "engine/world/World.h"

#include <filesystem>

namespace engine {
namespace {

// Comfortaa-Regular.ttf leads to Comfortaa-Bold.ttf, and DejaVuSans.ttf to DejaVuSans-Bold.ttf. An
// empty result means there is no bold file, which Font::Load accepts.
std::filesystem::path BoldSibling(const std::filesystem::path& regular)
{
    std::string stem = regular.stem().string();
    const std::string suffix = "-Regular";
    if (stem.size() > suffix.size() && stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0)
        stem.resize(stem.size() - suffix.size());
    std::filesystem::path bold = regular;
    bold.replace_filename(stem + "-Bold" + regular.extension().string());
    std::error_code ec;
    return std::filesystem::is_regular_file(bold, ec) ? bold : std::filesystem::path{};
}

} // namespace

FontLibrary& FontLibrary::Of(World& world)
{
    if (auto* lib = world.FindService<FontLibrary>()) return *lib;
    return world.SetService(std::make_unique<FontLibrary>(world.Resources()));
}

Font& FontLibrary::Get(std::string_view resourcePath)
{
    if (auto it = fonts.find(resourcePath); it != fonts.end()) return *it->second;
    if (!store.Exists(resourcePath, ".ttf"))
        throw FontError("FontLibrary::Get(): no font \"" + std::string(resourcePath) + "\" (" +
                        store.Resolve(resourcePath, ".ttf").string() + ")");
    const auto file = store.Resolve(resourcePath, ".ttf");
    auto font = Font::Load(file, BoldSibling(file));
    Font& ref = *font;
    fonts.emplace(std::string(resourcePath), std::move(font));
    return ref;
}

Font& FontLibrary::Default()
{
    if (defaultFont) return *defaultFont;
    if (store.Exists(kDefaultFont, ".ttf")) {
        defaultFont = &Get(kDefaultFont);
        return *defaultFont;
    }
    const std::filesystem::path fallback(kSystemFallback);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fallback, ec))
        throw FontError("FontLibrary::Default(): no font: neither \"" + store.Resolve(kDefaultFont, ".ttf").string() +
                        "\" nor \"" + fallback.string() + "\" exists");
    auto font = Font::Load(fallback, BoldSibling(fallback));
    defaultFont = font.get();
    // Stored under its own full path, not under kDefaultFont, so Get(kDefaultFont) still looks for
    // the shipped file.
    fonts.emplace(std::string(kSystemFallback), std::move(font));
    return *defaultFont;
}

} // namespace engine
