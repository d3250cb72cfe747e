// Frames: the stretchable pieces screens are built from.

#include "Art.h"
#include "Kit.h"

namespace uiart {
namespace {

SpriteArt Panel(const std::string& name, const Tone& tone, Rgba innerLine)
{
    SpriteArt s{name, Canvas(128, 128), {40, 44, 40, 40}};
    Canvas& c = s.canvas;
    // Leaves 7 rows under the body for the drop shadow, which Raised paints outside the box.
    const Box body{2, 1, 126, 121};
    Raised(c, body, 30, tone, 4, 6, 0);
    // A fine line inside the edge, like a printed card's border.
    const Box face{6, 5, 122, 111};
    c.Fill(Outline(RoundRect(face.Inset(6), 20), 2), innerLine);
    return s;
}

SpriteArt Header()
{
    SpriteArt s{"panel_header", Canvas(256, 96), {64, 30, 64, 26}};
    Canvas& c = s.canvas;
    const Tone tone = BlueTone();
    // Tails behind both ends of the band, with a swallow-tail notch and the
    // dark fold where the band turns under.
    for (int side = 0; side < 2; ++side) {
        // Modelled for the left end; the second pass mirrors it about x = 128, the middle of the
        // canvas.
        Shape tail = Polygon({{4, 30}, {52, 30}, {52, 82}, {4, 82}, {18, 56}});
        Shape fold = Polygon({{34, 66}, {52, 82}, {52, 66}});
        if (side == 1) {
            tail = MirrorX(tail, 128);
            fold = MirrorX(fold, 128);
        }
        DropShadow(c, tail, 4, 3, 0.3f);
        c.Fill(Grow(tail, 3.5f), tone.outline);
        c.Fill(tail, Vertical(30, 82, Hex(0x2a8fe6), Hex(0x1762c2)));
        c.Fill(fold, Hex(0x0f3f8f));
    }
    // Painted last so the band covers the inner parts of the tails, which stay visible beyond x =
    // 26 and 230 and below y = 70.
    Raised(c, {26, 4, 230, 70}, 16, tone, 4, 7);
    return s;
}

SpriteArt Button(const std::string& name, const Tone& tone)
{
    SpriteArt s{name, Canvas(192, 96), {38, 42, 38, 36}};
    Raised(s.canvas, {2, 1, 190, 88}, 28, tone, 4, 9);
    return s;
}

SpriteArt RoundButton(const std::string& name, const Tone& tone)
{
    SpriteArt s{name, Canvas(112, 112)};
    // The centre sits 3 pixels above the middle, leaving 7 rows below the disc for its shadow and
    // 1 above.
    RaisedDisc(s.canvas, {56, 53}, 52, tone, 4, 8);
    return s;
}

SpriteArt BarBackground()
{
    SpriteArt s{"bar_bg", Canvas(64, 40), {22, 18, 22, 18}};
    Canvas& c = s.canvas;
    const Box box{1, 1, 63, 39};
    const Shape outer = RoundRect(box, 19);
    c.Fill(outer, Hex(0x0b0c2c));
    // The radius shrinks with the inset, 19 - 3 = 16, which keeps the border equally wide round
    // the corners.
    const Shape inner = RoundRect(box.Inset(3), 16);
    c.Fill(inner, Vertical(4, 36, Hex(0x1c1f55), Hex(0x2b2f74)));
    // Inner shadow under the top edge: the bar reads as a groove.
    c.Fill(Subtract(inner, Move(inner, {0, 5})), WithAlpha(Hex(0x05061c), 0.55f));
    // Subtracting a copy moved up by 2 leaves a strip along the bottom, a light edge opposite the
    // dark one at the top.
    c.Fill(Subtract(outer, Move(outer, {0, -2})), WithAlpha(white, 0.18f));
    return s;
}

SpriteArt BarFill()
{
    SpriteArt s{"bar_fill", Canvas(56, 32), {18, 14, 18, 14}};
    Canvas& c = s.canvas;
    // The half-pixel margin keeps the one-pixel anti-aliased edge inside the canvas.
    const Box box{0.5f, 0.5f, 55.5f, 31.5f};
    const Shape outer = RoundRect(box, 15.5f);
    c.Fill(outer, Hex(0xb8560a));
    const Shape face = RoundRect({2.5f, 2.5f, 53.5f, 29.5f}, 13.5f);
    c.Fill(face, Vertical(2, 30, Hex(0xffe766), Hex(0xff9c12)));
    c.Fill(Subtract(face, Move(face, {0, -5})), WithAlpha(Hex(0xe8700b), 0.9f));
    c.Fill(RoundRect({8, 5, 48, 13}, 4), Vertical(5, 13, WithAlpha(white, 0.75f), WithAlpha(white, 0.15f)));
    return s;
}

// A parking bay seen from above: dark tarmac, two white side lines, a back
// line and a yellow wheel stop.
SpriteArt Slot(bool locked)
{
    SpriteArt s{locked ? "slot_locked" : "slot", Canvas(144, 144)};
    Canvas& c = s.canvas;
    const Tone tone = locked ? Tone{Hex(0x30335a), Hex(0x272a4d), Hex(0x1a1c3a), Hex(0x0c0d26)}
                             : Tone{Hex(0x505794), Hex(0x3e4479), Hex(0x2a2e5c), Hex(0x12143a)};
    const Box body{2, 1, 142, 137};
    Raised(c, body, 22, tone, 4, 7, 0);
    // Has to follow the body and the arguments of Raised: 142 - 4 = 138 and 137 - 4 - 7 = 126,
    // with corner radius 22 - 4 = 18 below.
    const Box face{6, 5, 138, 126};
    const Shape faceShape = RoundRect(face, 18);
    // Tarmac grain: faint, regular speckles (no randomness, so the file is stable).
    for (int y = 8; y < 124; y += 6)
        for (int x = 8 + (y / 6 % 2) * 3; x < 136; x += 7)
            c.Fill(Intersect(Circle({static_cast<float>(x), static_cast<float>(y)}, 0.9f), faceShape),
                   WithAlpha(white, locked ? 0.03f : 0.05f));
    if (locked) {
        // Hatching, as on a closed-off bay.
        std::vector<Shape> stripes;
        // Stripes are 10 wide with gaps of 12 and lean 130 to the right over 130 rows. Negative k
        // is needed because a stripe that starts left of the canvas still crosses it: k = -5
        // starts at x = -110 and reaches 20 at the top.
        for (int k = -6; k < 8; ++k) {
            const float x = static_cast<float>(k) * 22;
            stripes.push_back(Polygon({{x, 130}, {x + 10, 130}, {x + 130, 0}, {x + 120, 0}}));
        }
        c.Fill(Intersect(Union(std::move(stripes)), Grow(faceShape, -8)), WithAlpha(white, 0.05f));
    }
    const Rgba line = WithAlpha(Hex(0xf4f6ff), locked ? 0.22f : 0.85f);
    const Shape bay = Polyline({{25, 112}, {25, 21}, {119, 21}, {119, 112}}, 6);
    c.Fill(Intersect(bay, faceShape), line);
    // The wheel stop.
    const Shape stop = RoundRect({48, 32, 96, 40}, 4);
    if (!locked) {
        c.Fill(Move(stop, {0, 2}), WithAlpha(palette::shadow, 0.35f), 1);
        c.Fill(stop, Vertical(32, 40, Hex(0xffd84a), Hex(0xf29a12)));
    } else {
        c.Fill(stop, WithAlpha(white, 0.12f));
    }
    // A light falling on the far end of the bay.
    c.Fill(faceShape, RadialOval({72, 10}, 90, 70, {{0, WithAlpha(white, locked ? 0.03f : 0.10f)}, {1, clear}}));
    Rim(c, faceShape, 1, 2, WithAlpha(white, locked ? 0.12f : 0.25f));
    return s;
}

SpriteArt Plain(const std::string& name, int size)
{
    SpriteArt s{name, Canvas(size, size)};
    // Growing the box by one pixel pushes the anti-aliased edge outside the canvas, so the border
    // pixels are fully white and a stretched copy has no faded rim.
    s.canvas.Fill(Rect(s.canvas.Bounds().Inset(-1)), white);
    return s;
}

SpriteArt Tip()
{
    SpriteArt s{"tip_bg", Canvas(160, 68), {34, 34, 34, 34}};
    Canvas& c = s.canvas;
    // The radius is half the height, which makes both ends semicircles; the four 34s above use the
    // same number.
    const Shape pill = RoundRect({0, 0, 160, 68}, 34);
    c.Fill(pill, WithAlpha(Hex(0x0d0f33), 0.8f));
    c.Fill(Outline(Grow(pill, -2.5f), 1.5f), WithAlpha(white, 0.16f));
    return s;
}

SpriteArt LoadingBackground()
{
    SpriteArt s{"loading_bg", Canvas(64, 256)};
    Canvas& c = s.canvas;
    const Shape all = Rect(c.Bounds().Inset(-1));
    c.Fill(all, Linear({0, 0}, {0, 256}, {{0, Hex(0x3d38b0)}, {0.5f, Hex(0x25237c)}, {1, Hex(0x121238)}}));
    // The oval's half width of 50 exceeds the 32 pixels to either side, so some glow still reaches
    // the side borders instead of fading out within the picture.
    c.Fill(all, RadialOval({32, 70}, 50, 110, {{0, WithAlpha(Hex(0x8f7bff), 0.35f)}, {1, clear}}));
    return s;
}

} // namespace

// Appends in a fixed order and leaves earlier entries alone. The sprites dim and white are the
// same plain square at different sizes.
void AddFrameSprites(std::vector<SpriteArt>& out)
{
    out.push_back(Panel("panel", PanelTone(), WithAlpha(Hex(0xc6cdea), 1)));
    out.push_back(Panel("panel_dark", DarkPanelTone(), WithAlpha(Hex(0x6a6cd6), 0.6f)));
    out.push_back(Header());
    out.push_back(Button("btn_yellow", YellowTone()));
    out.push_back(Button("btn_green", GreenTone()));
    out.push_back(Button("btn_blue", BlueTone()));
    out.push_back(Button("btn_red", RedTone()));
    out.push_back(Button("btn_grey", GreyTone()));
    out.push_back(RoundButton("btn_round_yellow", YellowTone()));
    out.push_back(RoundButton("btn_round_blue", BlueTone()));
    out.push_back(BarBackground());
    out.push_back(BarFill());
    out.push_back(Slot(false));
    out.push_back(Slot(true));
    out.push_back(Plain("dim", 4));
    out.push_back(Plain("white", 8));
    out.push_back(Tip());
    out.push_back(LoadingBackground());
}

} // namespace uiart
