/*
 * Builds a set of named sprites from a JSON sheet and the one picture they are cut from. Load
 * reads the sheet, looks for the picture in the same folder and hands both to FromJson, which
 * checks the entries one by one and fills the atlas. A faulty sheet ends in a ResourceError naming
 * the atlas, so callers do not get a half-filled one, whereas a picture that fails to decode is
 * replaced. The sprites point at the picture inside the atlas and are valid only while it lives.
 */
#include "engine/gui/SpriteAtlas.h"

#include "engine/core/Log.h"
#include "engine/graphics/Checkerboard.h"
#include "engine/graphics/ImageIO.h"
#include "engine/resources/ResourceStore.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <utility>

namespace engine {
namespace {

using Json = nlohmann::ordered_json;

// Marked noreturn because Parse relies on it: nothing is returned after its catch block.
[[noreturn]] void Fail(std::string_view function, std::string_view path, const std::string& problem)
{
    throw ResourceError(std::string(function) + "(): atlas \"" + std::string(path) + "\": " + problem);
}

int WholeNumber(std::string_view path, const std::string& sprite, const Json& entry, const char* key)
{
    auto it = entry.find(key);
    if (it == entry.end()) Fail("SpriteAtlas::Load", path, "sprite \"" + sprite + "\": missing \"" + key + "\"");
    // A number written as 3.0 is parsed as floating point and is refused too.
    if (!it->is_number_integer())
        Fail("SpriteAtlas::Load", path, "sprite \"" + sprite + "\": \"" + key + "\" must be a whole number");
    return it->get<int>();
}

std::string FolderOf(std::string_view path)
{
    const auto slash = path.rfind('/');
    // Keeps the slash so a file name can be appended directly: "ui/icons" gives "ui/", and "icons"
    // gives an empty string.
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string ImageName(std::string_view path, const Json& doc)
{
    if (!doc.is_object()) Fail("SpriteAtlas::Load", path, "the sheet must be a JSON object");
    auto it = doc.find("image");
    // The type is tested before the value is read, because get would throw the JSON library's own
    // exception on anything but a string.
    if (it == doc.end() || !it->is_string() || it->get<std::string>().empty())
        Fail("SpriteAtlas::Load", path, "missing \"image\" (the picture's file name)");
    return it->get<std::string>();
}

Json Parse(std::string_view path, std::string_view sheet)
{
    try {
        return Json::parse(sheet);
    } catch (const Json::parse_error& e) {
        // Turns the library's exception into a ResourceError, so callers have one type to catch
        // and see which atlas failed.
        Fail("SpriteAtlas::Load", path, std::string("the sheet is not valid JSON: ") + e.what());
    }
}

// The smallest picture every well-formed sprite rectangle of the sheet fits
// in; the sheet's own checks still judge each rectangle afterwards.
std::pair<int, int> Extent(const Json& doc)
{
    // Starting at 1 keeps the size usable even when no sprite counts. Sprites at x 0 with w 64 and
    // at x 64 with w 32 give a width of 96.
    int w = 1, h = 1;
    auto list = doc.find("sprites");
    // Not reported here, because FromJson fails on the same condition with a proper message.
    if (list == doc.end() || !list->is_object()) return {w, h};
    // Missing or non-integer values count as 0, and long long leaves room for the sum of two large
    // numbers.
    auto whole = [](const Json& e, const char* key) {
        auto it = e.find(key);
        return it != e.end() && it->is_number_integer() ? it->get<long long>() : 0LL;
    };
    // Limits the picture a wrong number in the sheet can ask for. The running size stays at or
    // below this cap, as std::clamp needs its lower bound not to exceed the upper.
    constexpr long long kLargest = 8192;
    for (const Json& e : *list) {
        if (!e.is_object()) continue;
        w = static_cast<int>(std::clamp(whole(e, "x") + whole(e, "w"), static_cast<long long>(w), kLargest));
        h = static_cast<int>(std::clamp(whole(e, "y") + whole(e, "h"), static_cast<long long>(h), kLargest));
    }
    return {w, h};
}

} // namespace

std::unique_ptr<SpriteAtlas> SpriteAtlas::Load(const ResourceStore& store, std::string_view path, PixelLoad pixels)
{
    const std::string sheet = store.LoadText(path, ".json");
    const Json doc = Parse(path, sheet);
    const std::string imageName = ImageName(path, doc);
    // The picture's name is relative to the sheet's folder, not to the root of the store.
    const std::string imagePath = FolderOf(path) + imageName;
    const auto file = store.Resolve(imagePath, "");
    Image picture;
    // Only ImageError is handled; exceptions from the store or from the sheet's checks go on to
    // the caller.
    try {
        picture = ReadImage(file, pixels);
    } catch (const ImageError& e) {
        // The sheet is a table and stays strict; its picture is a texture,
        // and a lost one is drawn as a checkerboard so the game goes on.
        log::Warn("SpriteAtlas::Load(): atlas \"{}\": picture \"{}\" {}; drawn as a checkerboard", path, imageName,
                  std::filesystem::is_regular_file(file) ? std::string("cannot be decoded: ") + e.what() : "not found");
        // Sized from the sheet so that the sprite rectangles still fit and the checks in FromJson
        // can pass.
        const auto [w, h] = Extent(doc);
        picture = Checkerboard(w, h, FolderOf(path) + imageName);
    }
    // FromJson takes the sheet as text, so it is parsed a second time there.
    return FromJson(path, sheet, std::move(picture));
}

std::unique_ptr<SpriteAtlas> SpriteAtlas::FromJson(std::string_view path, std::string_view sheet, Image picture)
{
    const Json doc = Parse(path, sheet);
    const std::string imageName = ImageName(path, doc);
    std::unique_ptr<SpriteAtlas> atlas(new SpriteAtlas());
    atlas->path = std::string(path);
    atlas->picture = std::move(picture);
    // A name the picture already carries is kept; otherwise it gets the path Load would use.
    if (atlas->picture.name.empty()) atlas->picture.name = FolderOf(path) + imageName;

    auto list = doc.find("sprites");
    if (list == doc.end() || !list->is_object()) Fail("SpriteAtlas::Load", path, "missing \"sprites\" object");
    const int iw = atlas->picture.width, ih = atlas->picture.height;
    for (auto it = list->begin(); it != list->end(); ++it) {
        const std::string& name = it.key();
        const Json& e = it.value();
        if (!e.is_object()) Fail("SpriteAtlas::Load", path, "sprite \"" + name + "\" must be an object");
        Sprite s;
        s.name = name;
        s.x = WholeNumber(path, name, e, "x");
        s.y = WholeNumber(path, name, e, "y");
        s.w = WholeNumber(path, name, e, "w");
        s.h = WholeNumber(path, name, e, "h");
        // A rectangle may touch the picture's edge but not cross it: in a picture 128 wide, x 100
        // with w 28 passes and w 29 fails.
        if (s.w <= 0 || s.h <= 0 || s.x < 0 || s.y < 0 || s.x + s.w > iw || s.y + s.h > ih)
            Fail("SpriteAtlas::Load", path,
                 "sprite \"" + name + "\": rectangle " + std::to_string(s.x) + "," + std::to_string(s.y) + " " +
                     std::to_string(s.w) + "x" + std::to_string(s.h) + " does not lie inside the " + std::to_string(iw) +
                     "x" + std::to_string(ih) + " picture \"" + imageName + "\"");
        // The border is optional; without it the sprite keeps its default border values.
        if (auto b = e.find("border"); b != e.end()) {
            if (!b->is_array() || b->size() != 4)
                Fail("SpriteAtlas::Load", path, "sprite \"" + name + "\": \"border\" must be [left, bottom, right, top]");
            int v[4];
            for (int k = 0; k < 4; ++k) {
                if (!(*b)[k].is_number_integer() || (*b)[k].get<int>() < 0)
                    Fail("SpriteAtlas::Load", path, "sprite \"" + name + "\": \"border\" entries must be whole numbers >= 0");
                v[k] = (*b)[k].get<int>();
            }
            // Opposite borders may meet but not overlap: on a sprite 32 wide, 16 and 16 pass, 16
            // and 17 fail.
            if (v[0] + v[2] > s.w || v[1] + v[3] > s.h)
                Fail("SpriteAtlas::Load", path, "sprite \"" + name + "\": \"border\" is wider than the sprite");
            // The sheet's order is left, bottom, right, top, so index 1 is the bottom and 3 the
            // top.
            s.borderLeft = v[0];
            s.borderBottom = v[1];
            s.borderRight = v[2];
            s.borderTop = v[3];
        }
        // Refusing unknown keys turns a misspelt "border" into an error instead of a sprite that
        // silently has none. A new key has to be added here as well as read above.
        for (auto k = e.begin(); k != e.end(); ++k)
            if (k.key() != "x" && k.key() != "y" && k.key() != "w" && k.key() != "h" && k.key() != "border")
                Fail("SpriteAtlas::Load", path, "sprite \"" + name + "\": unknown key \"" + k.key() + "\"");
        atlas->sprites.emplace(name, std::move(s));
    }
    // Pointers into the picture are taken last, once it sits in the atlas.
    for (auto& [name, sprite] : atlas->sprites) sprite.image = &atlas->picture;
    // Returning moves only the unique_ptr. The atlas stays at its address, so the image pointers
    // just set remain valid.
    return atlas;
}

std::vector<std::string> SpriteAtlas::Names() const
{
    // The names are copied, so the list stays usable after the atlas is gone.
    std::vector<std::string> out;
    out.reserve(sprites.size());
    for (const auto& [name, s] : sprites) out.push_back(name);
    return out;
}

const Sprite* SpriteAtlas::Find(std::string_view name) const
{
    auto it = sprites.find(name);
    // The pointer leads into the atlas's own container, so it must not outlive the atlas.
    return it == sprites.end() ? nullptr : &it->second;
}

const Sprite& SpriteAtlas::Get(std::string_view name) const
{
    // For sprites the caller cannot do without; use Find where a missing one is acceptable.
    if (const Sprite* s = Find(name)) return *s;
    throw ResourceError("SpriteAtlas::Get(): atlas \"" + path + "\" has no sprite \"" + std::string(name) + "\"");
}

} // namespace engine
