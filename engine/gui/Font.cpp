/*
 * Opens TrueType fonts from bytes held in memory and draws their glyphs on demand into one growing
 * page per size and weight. Load reads the files and opens a 16-pixel face as a check; Face
 * creates further faces when asked and keeps them. Within a face, Metrics and Rasterize both go
 * through Slot, which records the advance, and Rasterize then adds the bitmap by way of Place and
 * GrowPage. Faces read the Font's byte buffers for as long as they live, so those buffers must not
 * change or be freed first.
 */
#include "engine/gui/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace engine {
namespace {

constexpr int kFirstPageSize = 256;
constexpr int kMaxPageSize = 4096;

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) throw FontError("Font::Load(): cannot open font file \"" + file.string() + "\"");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void EnsureTtf()
{
    if (TTF_WasInit() == 0 && TTF_Init() != 0)
        throw FontError(std::string("Font::Load(): SDL_ttf failed to start: ") + TTF_GetError());
}

} // namespace

FontFace::FontFace(_TTF_Font* f, int size, std::string name)
    : font(f), pixelSize(size)
{
    ascent = TTF_FontAscent(font);
    descent = -TTF_FontDescent(font);
    // Keeps lines from overlapping: with ascent 20, descent 5 and a font line skip of 23, lineSkip
    // becomes 25.
    lineSkip = std::max(TTF_FontLineSkip(font), ascent + descent);
    kerning = TTF_GetFontKerning(font) != 0;
    page.width = kFirstPageSize;
    page.height = kFirstPageSize;
    page.pixels.assign(static_cast<std::size_t>(page.width) * page.height * 4, 0);
    page.name = std::move(name) + "@" + std::to_string(size);
    others.reserve(64);
}

FontFace::~FontFace() { TTF_CloseFont(font); }

// Finds or creates the cache entry with its advance filled in. The returned reference stays valid,
// since ascii is a fixed array and unordered_map does not move its elements when it grows.
Glyph& FontFace::Slot(char32_t ch)
{
    if (ch < 128) {
        Glyph& g = ascii[ch];
        // Needs its own flag because 0 is a possible advance and cannot stand for "not measured
        // yet".
        if (!asciiKnown[ch]) {
            int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
            TTF_GlyphMetrics32(font, ch, &minx, &maxx, &miny, &maxy, &advance);
            g.advance = static_cast<float>(advance);
            asciiKnown[ch] = true;
        }
        return g;
    }
    auto it = others.find(ch);
    if (it != others.end()) return it->second;
    Glyph g;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    TTF_GlyphMetrics32(font, ch, &minx, &maxx, &miny, &maxy, &advance);
    g.advance = static_cast<float>(advance);
    return others.emplace(ch, g).first->second;
}

const Glyph& FontFace::Metrics(char32_t ch) { return Slot(ch); }

int FontFace::Kerning(char32_t previous, char32_t ch)
{
    return kerning ? TTF_GetFontKerningSizeGlyphs32(font, previous, ch) : 0;
}

void FontFace::GrowPage()
{
    // Doubling the height keeps every placed glyph where it is.
    const int newHeight = page.height * 2;
    // The width is unchanged, so pixel (x, y) keeps its offset (y * width + x) * 4 and resize only
    // appends clear rows.
    page.pixels.resize(static_cast<std::size_t>(page.width) * newHeight * 4, 0);
    page.height = newHeight;
    ++page.version;
}

// Finds a free spot, leaving one clear pixel between glyphs and at the page edges. On the 256-wide
// page a 20-wide glyph goes at x 1 and the next at 22; the widest that fits is 254.
bool FontFace::Place(int w, int h, int& x, int& y)
{
    if (w + 2 > page.width) return false;
    if (shelfX + w + 1 > page.width) {
        shelfY += shelfHeight + 1;
        shelfX = 1;
        shelfHeight = 0;
    }
    // The height doubles from 256 up to 4096; past that the glyph gets no place.
    while (shelfY + h + 1 > page.height) {
        if (page.height * 2 > kMaxPageSize) return false;
        GrowPage();
    }
    x = shelfX;
    y = shelfY;
    shelfX += w + 1;
    shelfHeight = std::max(shelfHeight, h);
    return true;
}

const Glyph& FontFace::Rasterize(char32_t ch)
{
    Glyph& g = Slot(ch);
    if (g.rasterized) return g;
    // Set before the work, so a glyph that fails to render or to fit is not tried again on each
    // call; it keeps its advance, and hasBitmap stays false.
    g.rasterized = true;

    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    TTF_GlyphMetrics32(font, ch, &minx, &maxx, &miny, &maxy, &advance);
    SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, ch, SDL_Color{255, 255, 255, 255});
    if (!rendered) return g;
    SDL_Surface* surface = rendered;
    // alphaAt takes alpha from the top byte of each 32-bit pixel, which is right only for
    // ARGB8888.
    if (rendered->format->format != SDL_PIXELFORMAT_ARGB8888) {
        surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(rendered);
        if (!surface) return g;
    }
    SDL_LockSurface(surface);
    auto alphaAt = [&](int x, int y) {
        const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
        std::uint32_t p;
        std::memcpy(&p, row + x * 4, 4);
        return static_cast<std::uint8_t>(p >> 24);
    };
    // The surface spans the whole line; keep only the inked box.
    int bx0 = surface->w, by0 = surface->h, bx1 = -1, by1 = -1;
    for (int y = 0; y < surface->h; ++y)
        for (int x = 0; x < surface->w; ++x)
            if (alphaAt(x, y)) {
                bx0 = std::min(bx0, x);
                bx1 = std::max(bx1, x);
                by0 = std::min(by0, y);
                by1 = std::max(by1, y);
            }
    // Without ink bx1 is still -1 and the glyph takes no room on the page. Ink in columns 3 to 9
    // gives a width of 7.
    if (bx1 >= bx0) {
        const int w = bx1 - bx0 + 1, h = by1 - by0 + 1;
        int px = 0, py = 0;
        if (Place(w, h, px, py)) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    std::uint8_t* dst = &page.pixels[(static_cast<std::size_t>(py + y) * page.width + px + x) * 4];
                    dst[0] = dst[1] = dst[2] = 255;
                    dst[3] = alphaAt(bx0 + x, by0 + y);
                }
            ++page.version;
            g.hasBitmap = true;
            g.pageX = px;
            g.pageY = py;
            g.width = w;
            g.height = h;
            // SDL_ttf starts the surface at the pen, or at the ink when it
            // reaches left of the pen; its top row is the ascent line.
            g.offsetX = static_cast<float>(std::min(0, minx) + bx0);
            // Ink starting at row 5 under an ascent of 20 gives -15: 15 pixels above the baseline.
            g.offsetY = static_cast<float>(by0 - ascent);
        }
    }
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
    return g;
}

std::unique_ptr<Font> Font::Load(const std::filesystem::path& regular, const std::filesystem::path& bold)
{
    EnsureTtf();
    std::unique_ptr<Font> font(new Font());
    font->name = regular.stem().string();
    font->regularBytes = ReadFile(regular);
    if (!bold.empty()) font->boldBytes = ReadFile(bold);
    // Open once now so that a broken file fails here, not at first draw.
    font->Face(16, false);
    if (font->HasBoldFace()) font->Face(16, true);
    return font;
}

// Members are destroyed in reverse order of declaration, so faces closes its fonts before the byte
// buffers they read are freed.
Font::~Font() = default;

FontFace& Font::Face(int pixelSize, bool bold)
{
    pixelSize = std::clamp(pixelSize, 1, 512);
    const bool ownBold = bold && HasBoldFace();
    // Keyed by the weight asked for, not by ownBold: synthetic bold is a style set on the open
    // font, so it needs a face apart from the regular one.
    auto key = std::make_pair(pixelSize, bold);
    auto it = faces.find(key);
    if (it != faces.end()) return *it->second;
    const auto& bytes = ownBold ? boldBytes : regularBytes;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 hands rw over to SDL_ttf, which closes it together with the font.
    TTF_Font* f = rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
    if (!f)
        throw FontError("Font::Face(): \"" + name + "\" is not a usable TrueType font: " + TTF_GetError());
    if (bold && !ownBold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    auto face = std::make_unique<FontFace>(f, pixelSize, name + (bold ? "-Bold" : ""));
    FontFace& ref = *face;
    faces.emplace(key, std::move(face));
    return ref;
}

} // namespace engine
