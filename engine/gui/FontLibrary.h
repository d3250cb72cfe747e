#pragma once
// Fonts by resource path, loaded once per World, and the default font:
// "Fonts/Comfortaa-Regular" (with "Fonts/Comfortaa-Bold") shipped under
// res/, else DejaVu Sans from the system's font folder.
//
// A family's bold face is the file named like the regular one with
// "-Regular" replaced by "-Bold" (or "-Bold" appended); without one, bold
// text is drawn with synthetic bold.

#include "engine/gui/Font.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class ResourceStore;
class World;

class FontLibrary {
public:
    static constexpr std::string_view kDefaultFont = "Fonts/Comfortaa-Regular";
    static constexpr std::string_view kSystemFallback = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    explicit FontLibrary(const ResourceStore& store) : store(store) {}

    // The World's library; installs it as a service on first use.
    static FontLibrary& Of(World& world);

    // Throws FontError when neither the shipped font nor the fallback exists.
    Font& Default();
    // "Fonts/Name" without extension (".ttf" is added). Throws FontError
    // naming the path when there is no such font.
    Font& Get(std::string_view resourcePath);

private:
    const ResourceStore& store;
    Font* defaultFont = nullptr;
    std::map<std::string, std::unique_ptr<Font>, std::less<>> fonts;
};

} // namespace engine
