/*
 * Tests text layout and drawing by setting up a label on the fixture's canvas, building a draw
 * list and reading back quads, line counts and sizes. Widths are compared with SDL_ttf's own
 * measurements of the font file, so the expected values follow the font. Tests change a label's
 * settings and then draw again before they read its laid-out results. The last test needs no label
 * and looks at the choice of font alone.
 */
#include "GuiFixture.h"

#include "engine/gui/Font.h"
#include "engine/gui/FontLibrary.h"
#include "engine/gui/Text.h"
#include "engine/resources/ResourceStore.h"

#include <SDL_ttf.h>

#include <filesystem>
#include <string>

namespace gui_test {
namespace {

using engine::Text;
using engine::TextAnchor;

class TextTest : public GuiFixture {
protected:
    Text& Label(std::string s, engine::Vec2 size, int fontSize)
    {
        auto& rt = Rect(canvasNode, "label", {0, 0}, size);
        auto& t = rt.GetNode().AddComponent<Text>();
        t.SetText(s);
        t.SetFontSize(fontSize);
        return t;
    }
    // Width of a string at a pixel size measured by SDL_ttf directly.
    static int TtfWidth(const std::string& s, int px)
    {
        // This has to be the file behind the library's default font, which the labels use, or the
        // widths would not be comparable. The first test checks that the two agree.
        const auto file = std::filesystem::path(DG_RES_DIR) / "Fonts/Comfortaa-Regular.ttf";
        // SDL_ttf takes a point size at 72 dots per inch, so one point is one pixel here.
        TTF_Font* f = TTF_OpenFont(file.string().c_str(), px);
        int w = 0, h = 0;
        TTF_SizeUTF8(f, s.c_str(), &w, &h);
        TTF_CloseFont(f);
        return w;
    }
    engine::UiDrawList Draw()
    {
        engine::UiDrawList list;
        ui.BuildDrawList(list);
        return list;
    }
};

TEST_F(TextTest, LayoutWidthMatchesTheFontAtTheScreensPixelSize)
{
    auto& label = Label("Stage 12", {400, 60}, 40);
    EXPECT_EQ(&engine::FontLibrary::Of(world).Default(), &engine::FontLibrary::Of(world).Get("Fonts/Comfortaa-Regular"));
    EXPECT_NEAR(label.PreferredWidth(), TtfWidth("Stage 12", 40), 0.01f);
    // On a 1280-wide screen glyphs are drawn at 80 px and placed back in
    // canvas units: the width stays that of 40 px text.
    ui.SetScreenSize(1280, 2272);
    // Glyph widths are rounded at each pixel size, so half the 80 px width need not equal the 40
    // px width. The expected value is therefore measured at 80 and then halved.
    EXPECT_NEAR(label.PreferredWidth(), TtfWidth("Stage 12", 80) / 2.0f, 0.01f);
    const auto list = Draw();
    EXPECT_EQ(list.quads.size(), 7u); // the space has no bitmap
    EXPECT_EQ(label.LineCount(), 1u);
}

TEST_F(TextTest, WrapsAtSpacesAlignsAndTruncates)
{
    auto& label = Label("Lack of Gold Coins", {200, 200}, 28);
    label.alignment = TextAnchor::UpperCenter;
    const auto list = Draw();
    ASSERT_GE(label.LineCount(), 2u);
    EXPECT_LE(label.LaidOutWidth(), 200);
    // Centred lines: the first glyph starts right of the rectangle's left edge.
    EXPECT_GT(list.quads.at(0).corners[0].x, 220);
    // Lines run downwards from the top.
    EXPECT_LT(list.quads.front().corners[0].y, list.quads.back().corners[0].y);

    // With wrapping off the text stays on one line, though it needed at least two in the same
    // 200-wide rectangle.
    label.horizontalOverflow = engine::HorizontalWrap::Overflow;
    Draw();
    EXPECT_EQ(label.LineCount(), 1u);

    // A rectangle one line tall keeps only the first line.
    label.horizontalOverflow = engine::HorizontalWrap::Wrap;
    label.Rect().SetSizeDelta({200, 40});
    Draw();
    EXPECT_EQ(label.LineCount(), 1u);
    // The preferred height still counts the lines cut off above, so it exceeds the 40 of the
    // rectangle.
    EXPECT_GT(label.PreferredHeight(), 60);

    // Explicit line breaks.
    label.SetText("3\n2\n1");
    // The rectangle is still 40 tall, so without this the three lines would be cut as before.
    label.verticalOverflow = engine::VerticalWrap::Overflow;
    Draw();
    EXPECT_EQ(label.LineCount(), 3u);
}

TEST_F(TextTest, BestFitShrinksUntilTheTextFits)
{
    auto& label = Label("Rewarded ad is not ready yet", {300, 50}, 60);
    label.bestFit = true;
    label.minSize = 10;
    label.maxSize = 60;
    // Rules out wrapping, so only a smaller font can bring the text within 300.
    label.horizontalOverflow = engine::HorizontalWrap::Overflow;
    Draw();
    EXPECT_LT(label.ResolvedFontSize(), 60);
    EXPECT_GE(label.ResolvedFontSize(), 10);
    EXPECT_LE(label.LaidOutWidth(), 300);
    // One size larger, with fitting off, must be too wide. This shows that the size found was the
    // largest that fits, not just one that does.
    label.SetFontSize(label.ResolvedFontSize() + 1);
    label.bestFit = false;
    Draw();
    EXPECT_GT(label.LaidOutWidth(), 300);
}

TEST_F(TextTest, OutlineDrawsBehindTheTextInItsOwnColour)
{
    auto& label = Label("Go!", {300, 100}, 40);
    label.color = engine::Color::White();
    label.effect = engine::TextEffect::Outline;
    label.effectColor = {0, 0, 0, 1};
    const auto list = Draw();
    // Three glyphs, each drawn five times: four outline copies and the text itself. The black quad
    // at the front of the list and the white one at the back show that the outline goes first.
    ASSERT_EQ(list.quads.size(), 15u);
    EXPECT_FLOAT_EQ(list.quads.front().color.r, 0);
    EXPECT_FLOAT_EQ(list.quads.back().color.r, 1);
    // The glyph page is white with coverage in alpha, drawn tinted.
    const engine::Image* page = list.quads.back().image;
    ASSERT_NE(page, nullptr);
    bool inked = false;
    // Starts at byte 3 and steps by 4 to read only the alpha of each pixel.
    for (std::size_t i = 3; i < page->pixels.size(); i += 4) inked = inked || page->pixels[i] > 0;
    EXPECT_TRUE(inked);
}

TEST_F(TextTest, DefaultFontFallsBackToTheSystemFontWithoutAShippedOne)
{
    const auto empty = std::filesystem::temp_directory_path() / "dg-gui-no-fonts";
    std::filesystem::create_directories(empty);
    engine::ResourceStore store(empty);
    engine::FontLibrary library(store);
    // The fallback is a font of the system, so its absence is no failure of the library.
    if (!std::filesystem::exists(engine::FontLibrary::kSystemFallback)) GTEST_SKIP() << "no DejaVu Sans here";
    EXPECT_EQ(library.Default().Name(), "DejaVuSans");
    EXPECT_TRUE(library.Default().HasBoldFace());
    // The fallback serves the default font only; a font asked for by name must exist.
    EXPECT_THROW(library.Get("Fonts/Missing"), engine::FontError);
}

} // namespace
} // namespace gui_test
