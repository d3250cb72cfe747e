/*
 * Turns a label's string into positioned glyphs and then into textured quads. Populate calls
 * Layout, which compares a key of its inputs with the last one and, when they differ, runs Flow to
 * decode the UTF-8 text and break it into lines. Flow writes into the shared glyphs and lines
 * vectors, so each run replaces the previous result, including the trial runs of best fit.
 * Positions stay in pixels relative to the line until Populate aligns them, divides by ppu and
 * flips them into the y-up canvas.
 */
#include "engine/gui/Text.h"

#include "engine/gui/Canvas.h"
#include "engine/gui/Font.h"
#include "engine/gui/FontLibrary.h"
#include "engine/gui/UiQuadSink.h"
#include "engine/world/World.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Next code point of UTF-8 text; a broken sequence gives U+FFFD and moves
// on by one byte.
char32_t NextCodePoint(std::string_view s, std::size_t& i)
{
    // The caller must pass i below s.size(), since this byte is read unchecked.
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    char32_t cp = 0;
    // The lead byte's high bits give the number of continuation bytes, and its low bits start the
    // value. E2 82 AC takes the three-byte case: 2, then 2 << 6 | 2 = 0x82, then 0x82 << 6 | 0x2C
    // = U+20AC.
    if ((b0 & 0xE0) == 0xC0) { extra = 1; cp = b0 & 0x1F; }
    else if ((b0 & 0xF0) == 0xE0) { extra = 2; cp = b0 & 0x0F; }
    else if ((b0 & 0xF8) == 0xF0) { extra = 3; cp = b0 & 0x07; }
    else { ++i; return 0xFFFD; }
    // i + extra is the index of the sequence's last byte, so a sequence cut off by the end of the
    // text stops here before the loop reads past it.
    if (i + extra >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so the byte that broke the sequence is decoded afresh
            // and a valid character there is not lost.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += extra + 1;
    return cp;
}

// Row and Column depend on TextAnchor listing three columns for each row, top to bottom:
// MiddleRight is 5, giving row 1 and column 2. Reordering the enum breaks both.
int Row(TextAnchor a) { return static_cast<int>(a) / 3; }    // 0 upper, 1 middle, 2 lower
int Column(TextAnchor a) { return static_cast<int>(a) % 3; } // 0 left, 1 centre, 2 right

} // namespace

void Text::SetText(std::string_view value)
{
    if (value == text) return;
    text.assign(value.data(), value.size());
    // The layout key holds this counter instead of the string, so a change is noticed without
    // comparing text. Setting an equal string returns earlier and keeps the current layout.
    ++textVersion;
}

Font& Text::ResolvedFont()
{
    if (font) return *font;
    return FontLibrary::Of(GetWorld()).Default();
}

float Text::ScaleHere()
{
    const Canvas* root = Canvas::RootCanvasOf(GetNode());
    return root ? root->ScaleFactor() : 1.0f;
}

bool Text::Flow(FontFace& f, float widthPx, float heightPx, bool wrap)
{
    glyphs.clear();
    lines.clear();
    // Ends the current line before glyph index end. Trimmed spaces stay in glyphs but fall outside
    // the line's count, and the width drops back to where the first of them began.
    auto closeLine = [&](std::size_t end, float penX) {
        Line& line = lines.back();
        line.count = static_cast<std::uint32_t>(end) - line.first;
        line.width = penX;
        // Trailing spaces take no room in alignment.
        while (line.count > 0 && glyphs[line.first + line.count - 1].ch == U' ') {
            line.width = glyphs[line.first + line.count - 1].x;
            --line.count;
        }
    };
    lines.push_back({0, 0, 0});
    float x = 0;
    char32_t prev = 0;
    // Index in glyphs of the latest space on the current line, or -1 when there is none to break
    // at.
    std::ptrdiff_t breakGlyph = -1;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = NextCodePoint(text, i);
        if (cp == U'\r') continue;
        if (cp == U'\n') {
            closeLine(glyphs.size(), x);
            lines.push_back({static_cast<std::uint32_t>(glyphs.size()), 0, 0});
            x = 0;
            prev = 0;
            breakGlyph = -1;
            continue;
        }
        const Glyph& g = f.Metrics(cp);
        float gx = x + (prev ? static_cast<float>(f.Kerning(prev, cp)) : 0.0f);
        // A space never starts a wrap, so it may hang past the edge and be trimmed later. The last
        // test demands a glyph already on the line, so a glyph wider than the rectangle still gets
        // placed instead of producing empty lines.
        if (wrap && cp != U' ' && gx + g.advance > widthPx && glyphs.size() > lines.back().first) {
            if (breakGlyph >= 0) {
                // Break at the last space: what follows it starts the next line.
                const auto next = static_cast<std::size_t>(breakGlyph + 1);
                // Glyphs already placed after the space move to the new line, so their positions
                // are rebased to zero. With a width of 100, a space at 60 and the next word
                // starting at 66, a glyph at 95 with advance 10 would reach 105: the line closes
                // at width 60, the shift is 66 and the glyph lands at 29. If the space was the
                // last glyph, gx itself is the shift.
                const float shift = next < glyphs.size() ? glyphs[next].x : gx;
                closeLine(static_cast<std::size_t>(breakGlyph), glyphs[static_cast<std::size_t>(breakGlyph)].x);
                for (std::size_t k = next; k < glyphs.size(); ++k) glyphs[k].x -= shift;
                lines.push_back({static_cast<std::uint32_t>(next), 0, 0});
                x -= shift;
                gx -= shift;
            } else {
                closeLine(glyphs.size(), x);
                lines.push_back({static_cast<std::uint32_t>(glyphs.size()), 0, 0});
                x = 0;
                gx = 0;
            }
            breakGlyph = -1;
        }
        glyphs.push_back({cp, gx});
        x = gx + g.advance;
        prev = cp;
        if (cp == U' ') breakGlyph = static_cast<std::ptrdiff_t>(glyphs.size()) - 1;
    }
    closeLine(glyphs.size(), x);

    const float lineHeight = static_cast<float>(f.LineHeight()) * lineSpacing;
    // The half pixel of slack keeps rounding in the scaled sizes from rejecting text that just
    // fits.
    bool fits = static_cast<float>(lines.size()) * lineHeight <= heightPx + 0.5f;
    // Without wrapping nothing holds a line to the width, so the widths must be checked as well.
    if (!wrap)
        for (const Line& l : lines) fits = fits && l.width <= widthPx + 0.5f;
    return fits;
}

void Text::Layout(const LayoutRect& rect, float pixelsPerUnit)
{
    Font& f = ResolvedFont();
    // Everything that affects line breaking or size must be in this key, or a change to it would
    // leave a stale layout. The rectangle's position and the colours are left out because glyph
    // positions are relative, so moving or fading a label costs no new layout.
    const Key k{textVersion, &f, fontSize, minSize, maxSize, pixelsPerUnit, rect.width, rect.height, lineSpacing,
                alignment, horizontalOverflow, verticalOverflow, bold, bestFit};
    laidRect = rect;
    if (k == key && face) return;
    key = k;
    // Later code divides by ppu, so a zero or negative scale becomes 1.
    ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 1.0f;
    const float widthPx = rect.width * ppu, heightPx = rect.height * ppu;
    const bool wrap = horizontalOverflow == HorizontalWrap::Wrap;
    auto faceFor = [&](int size) -> FontFace& { return f.Face(std::max(1, static_cast<int>(std::lround(size * ppu))), bold); };

    resolvedSize = fontSize;
    if (bestFit) {
        // Binary search over whole sizes, which takes it that if a size fits, smaller ones do too.
        // From 10 to 40 it tries 25, then 33 if that fits or 17 if not. When no size fits, best
        // stays at the minimum.
        int lo = std::max(1, minSize), hi = std::max(lo, maxSize), best = lo;
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            if (Flow(faceFor(mid), widthPx, heightPx, wrap)) {
                best = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        resolvedSize = best;
    }
    face = &faceFor(resolvedSize);
    // Needed even after best fit, because the last size tried may not be the one chosen and glyphs
    // would hold its positions.
    Flow(*face, widthPx, heightPx, wrap);
    if (verticalOverflow == VerticalWrap::Truncate) {
        const float lineHeight = static_cast<float>(face->LineHeight()) * lineSpacing;
        // A height of 50 pixels with 20-pixel lines gives floor(50.5 / 20) = 2 lines. The lower
        // bound of 1 keeps the first line.
        const auto fitting = static_cast<std::size_t>(std::max(1.0f, std::floor((heightPx + 0.5f) / lineHeight)));
        if (lines.size() > fitting) lines.resize(fitting);
    }
}

float Text::LaidOutWidth() const
{
    float w = 0;
    for (const Line& l : lines) w = std::max(w, l.width);
    return w / ppu;
}

// Measures with its own pen and leaves glyphs, lines and the key alone, so the current layout
// survives. It uses fontSize even when best fit is on.
float Text::PreferredWidth()
{
    const float scale = ScaleHere();
    FontFace& f = ResolvedFont().Face(std::max(1, static_cast<int>(std::lround(fontSize * scale))), bold);
    float widest = 0, x = 0;
    char32_t prev = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = NextCodePoint(text, i);
        if (cp == U'\n') {
            widest = std::max(widest, x);
            x = 0;
            prev = 0;
            continue;
        }
        if (prev) x += static_cast<float>(f.Kerning(prev, cp));
        x += f.Metrics(cp).advance;
        prev = cp;
    }
    return std::max(widest, x) / scale;
}

float Text::PreferredHeight()
{
    const LayoutRect r = Rect().Rect();
    const float scale = ScaleHere();
    const VerticalWrap keep = verticalOverflow;
    // Truncation would hide lines from the count, so it is turned off for this layout. The setting
    // is part of the key, so a truncating label is laid out again on its next Populate.
    verticalOverflow = VerticalWrap::Overflow;
    Layout(r, scale);
    const float h = static_cast<float>(lines.size()) * static_cast<float>(face->LineHeight()) * lineSpacing / ppu;
    verticalOverflow = keep;
    return h;
}

void Text::Populate(UiQuadSink& sink, const LayoutRect& rect)
{
    Layout(rect, sink.PixelsPerUnit());
    if (lines.empty() || !face) return;
    // Every glyph on the page first: the page may grow, which moves UVs.
    for (const Line& l : lines)
        for (std::uint32_t i = 0; i < l.count; ++i) face->Rasterize(glyphs[l.first + i].ch);

    const Image& page = face->Page();
    const float iw = static_cast<float>(page.width), ih = static_cast<float>(page.height);
    const float widthPx = rect.width * ppu, heightPx = rect.height * ppu;
    const float lineHeight = static_cast<float>(face->LineHeight()) * lineSpacing;
    // The last line adds only its ascent and descent, so extra line spacing does not push the
    // block off centre.
    const float total = static_cast<float>(lines.size() - 1) * lineHeight + static_cast<float>(face->Ascent() + face->Descent());
    const int row = Row(alignment), column = Column(alignment);
    const float top = row == 0 ? 0 : row == 1 ? (heightPx - total) * 0.5f : heightPx - total;

    auto emit = [&](Vec2 offset, Color c) {
        for (std::size_t li = 0; li < lines.size(); ++li) {
            const Line& l = lines[li];
            const float left = column == 0 ? 0 : column == 1 ? (widthPx - l.width) * 0.5f : widthPx - l.width;
            const float baseline = top + static_cast<float>(face->Ascent()) + static_cast<float>(li) * lineHeight;
            for (std::uint32_t i = 0; i < l.count; ++i) {
                const PlacedGlyph& pg = glyphs[l.first + i];
                const Glyph& g = face->Rasterize(pg.ch);
                if (!g.hasBitmap) continue;
                const float x0 = rect.x + (left + pg.x + g.offsetX) / ppu + offset.x;
                // The baseline is measured down from the top of the rectangle while canvas y runs
                // up, hence the subtraction from the top edge.
                const float y1 = rect.y + rect.height - (baseline + g.offsetY) / ppu + offset.y;
                const float x1 = x0 + static_cast<float>(g.width) / ppu;
                const float y0 = y1 - static_cast<float>(g.height) / ppu;
                sink.AddRect(&page, x0, y0, x1, y1, g.pageX / iw, g.pageY / ih, (g.pageX + g.width) / iw,
                             (g.pageY + g.height) / ih, c);
            }
        }
    };
    const Color main = DrawColor();
    // The effect's alpha is scaled by the text's, so a fading label fades its shadow or outline
    // too.
    const Color fx{effectColor.r, effectColor.g, effectColor.b, effectColor.a * main.a};
    const Vec2 d = effectDistance;
    if (effect == TextEffect::Shadow) emit(d, fx);
    if (effect == TextEffect::Outline) {
        emit({d.x, d.y}, fx);
        emit({-d.x, d.y}, fx);
        emit({d.x, -d.y}, fx);
        emit({-d.x, -d.y}, fx);
    }
    // The text itself is emitted last, after its shadow or outline copies.
    emit({0, 0}, main);
}

} // namespace engine
