#pragma once
// A text label. Glyphs come from a FontFace at the text's size in screen
// pixels (font size times the canvas scale factor), so text is crisp on
// every screen; layout is in those pixels and placed back in canvas units.
//
// Layout: lines break at '\n' and, when wrapping, at the last space that
// fits (a word longer than the line breaks between letters). Lines are
// aligned inside the rectangle by alignment. Truncate drops lines that do
// not fit the rectangle's height, but never the first. Best fit picks the
// largest size from minSize to maxSize at which the text fits.
//
// Changing the string re-lays out the glyphs into storage the label keeps,
// so a counter that changes every frame allocates nothing once warm.

#include "engine/gui/Graphic.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Font;
class FontFace;

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class HorizontalWrap { Wrap, Overflow };
enum class VerticalWrap { Truncate, Overflow };
// Outline draws the text four times around itself in effectColor, shadow
// once, offset by effectDistance (canvas units, y up), for readability on
// bright backgrounds.
enum class TextEffect { None, Shadow, Outline };

class Text : public Graphic {
public:
    Text() { color = {0.196f, 0.196f, 0.196f, 1}; }

    // Null: the World's default font (FontLibrary::Default).
    Font* font = nullptr;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool bold = false;
    float lineSpacing = 1;
    HorizontalWrap horizontalOverflow = HorizontalWrap::Wrap;
    VerticalWrap verticalOverflow = VerticalWrap::Truncate;
    bool bestFit = false;
    int minSize = 10;
    int maxSize = 40;
    TextEffect effect = TextEffect::None;
    Color effectColor{0, 0, 0, 0.5f};
    Vec2 effectDistance{1, -1};

    const std::string& GetText() const { return text; }
    void SetText(std::string_view value);
    int FontSize() const { return fontSize; }
    void SetFontSize(int value) { fontSize = value < 1 ? 1 : value; }

    // Width of the widest line without wrapping, and the height of all
    // lines when wrapped to the rectangle, in canvas units.
    float PreferredWidth();
    float PreferredHeight();
    // After the last layout: the size best fit chose (else the font size),
    // the number of lines shown, and the widest shown line in canvas units.
    int ResolvedFontSize() const { return resolvedSize; }
    std::size_t LineCount() const { return lines.size(); }
    float LaidOutWidth() const;

    void Populate(UiQuadSink& sink, const LayoutRect& rect) override;

    // Lays the text out for a rectangle at a pixels-per-unit scale; Populate
    // calls it when something changed. Public for measuring and tests.
    void Layout(const LayoutRect& rect, float pixelsPerUnit);

private:
    struct PlacedGlyph {
        char32_t ch;
        float x; // pen position on the line, pixels
    };
    struct Line {
        std::uint32_t first, count;
        float width; // pixels
    };
    struct Key {
        std::uint32_t textVersion = ~0u;
        const Font* font = nullptr;
        int fontSize = 0, minSize = 0, maxSize = 0;
        float pixelsPerUnit = 0, width = 0, height = 0, lineSpacing = 0;
        TextAnchor alignment = TextAnchor::UpperLeft;
        HorizontalWrap horizontal = HorizontalWrap::Wrap;
        VerticalWrap vertical = VerticalWrap::Truncate;
        bool bold = false, bestFit = false;
        bool operator==(const Key&) const = default;
    };

    Font& ResolvedFont();
    // Breaks the text into lines at one pixel size; returns whether it fits.
    bool Flow(FontFace& face, float widthPx, float heightPx, bool wrap);
    float ScaleHere();

    std::string text;
    std::uint32_t textVersion = 0;
    int fontSize = 14;
    int resolvedSize = 14;
    Key key;
    FontFace* face = nullptr;
    float ppu = 1;
    LayoutRect laidRect;
    std::vector<PlacedGlyph> glyphs;
    std::vector<Line> lines;
};

} // namespace engine
