#pragma once
// A TrueType font family (regular and, when there is one, bold) rendered
// with SDL_ttf. Each pixel size and weight is a FontFace with its own glyph
// page: an Image that glyphs are drawn into the first time they are shown,
// white with coverage in alpha, so one page serves every text colour.

#include "engine/graphics/Image.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct _TTF_Font;

namespace engine {

class FontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Glyph {
    // Pen advance in pixels.
    float advance = 0;
    // Set once the glyph is on the page (spaces have no bitmap).
    bool rasterized = false;
    bool hasBitmap = false;
    // Place on the page, pixels.
    int pageX = 0, pageY = 0, width = 0, height = 0;
    // Top-left of the bitmap relative to the pen on the baseline, y down.
    float offsetX = 0, offsetY = 0;
};

class FontFace {
public:
    FontFace(_TTF_Font* font, int pixelSize, std::string name);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    int PixelSize() const { return pixelSize; }
    // Above the baseline, positive.
    int Ascent() const { return ascent; }
    // Below the baseline, positive.
    int Descent() const { return descent; }
    int LineHeight() const { return lineSkip; }

    // Advance only; does not touch the page.
    const Glyph& Metrics(char32_t ch);
    // Makes sure the glyph is on the page (may grow it and bump its version).
    const Glyph& Rasterize(char32_t ch);
    int Kerning(char32_t previous, char32_t ch);
    const Image& Page() const { return page; }

private:
    Glyph& Slot(char32_t ch);
    bool Place(int w, int h, int& x, int& y);
    void GrowPage();

    _TTF_Font* font;
    int pixelSize;
    int ascent = 0, descent = 0, lineSkip = 0;
    bool kerning = false;
    Image page;
    // Shelf packing: rows of glyphs, left to right.
    int shelfX = 1, shelfY = 1, shelfHeight = 0;
    std::array<Glyph, 128> ascii{};
    std::array<bool, 128> asciiKnown{};
    std::unordered_map<char32_t, Glyph> others;
};

class Font {
public:
    // Throws FontError naming the file when it is missing or not a font.
    // Without a bold file, bold text uses SDL_ttf's synthetic bold.
    static std::unique_ptr<Font> Load(const std::filesystem::path& regular, const std::filesystem::path& bold = {});
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& Name() const { return name; }
    bool HasBoldFace() const { return !boldBytes.empty(); }
    // The face for a pixel size (clamped to 1..512), opened on first use.
    FontFace& Face(int pixelSize, bool bold);

private:
    Font() = default;
    std::string name;
    std::vector<std::uint8_t> regularBytes;
    std::vector<std::uint8_t> boldBytes;
    std::map<std::pair<int, bool>, std::unique_ptr<FontFace>> faces;
};

} // namespace engine
