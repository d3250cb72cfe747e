// White symbols with a dark outline: they sit on any button colour.

#include "Art.h"
#include "Kit.h"

namespace uiart {
namespace {

// The symbols below are laid out in coordinates of this 96-pixel square, apart from the arrows,
// which use 160.
constexpr int iconSize = 96;

// The shape must leave room for what Glyph adds: at the bottom the outline of 4, the shadow's
// shift of 3 and its softness of 1.5 make 8.5 pixels.
SpriteArt GlyphSprite(const std::string& name, const Shape& shape, int size = iconSize, float outline = 4)
{
    SpriteArt s{name, Canvas(size, size)};
    Glyph(s.canvas, shape, outline);
    return s;
}

Shape Close()
{
    return Union(Capsule({28, 26}, {68, 66}, 18), Capsule({68, 26}, {28, 66}, 18));
}

// The corners average to about (47.7, 46), so the triangle looks centred although its bounding box
// lies further right.
Shape Play() { return Grow(Polygon({{37, 27}, {37, 65}, {69, 46}}), 6); }

Shape Pause() { return Union(RoundRect({27, 24, 43, 68}, 5), RoundRect({53, 24, 69, 68}, 5)); }

Shape Home()
{
    const Shape roof = Grow(Polygon({{48, 17}, {80, 44}, {16, 44}}), 3);
    const Shape chimney = RoundRect({62, 18, 72, 38}, 2);
    const Shape body = RoundRect({24, 38, 72, 76}, 5);
    // Reaches 4 pixels below the body, so the subtraction leaves no sliver under the door.
    const Shape door = RoundRect({41, 54, 55, 80}, 4);
    return Subtract(Union({roof, chimney, body}), door);
}

// A U-turn arrow: back to where you came from.
Shape Back()
{
    // The half circle runs from up (-90) through right to down (90), so its ends (56, 32) and (56,
    // 68) are exactly where the two straight arms begin.
    const Shape path = Union({Capsule({40, 32}, {56, 32}, 14), Arc({56, 50}, 18, -90, 90, 14), Capsule({56, 68}, {34, 68}, 14)});
    const Shape head = Grow(Polygon({{16, 32}, {40, 14}, {40, 50}}), 3);
    return Union(path, head);
}

Shape Gear()
{
    const Vec c{48, 46};
    std::vector<Shape> parts{Circle(c, 25)};
    // Teeth start 16 pixels from the centre and end at 36, so they overlap the disc of 25 without
    // reaching the hole of 10.
    for (int k = 0; k < 8; ++k) parts.push_back(Rotate(RoundRect({41, 10, 55, 30}, 3), c, 45.0f * static_cast<float>(k)));
    return Subtract(Union(std::move(parts)), Circle(c, 10));
}

} // namespace

// Side view of a small sporty car.
Shape CarShape(float ox, float oy, float k)
{
    // P and B map the car's own grid to the canvas; radii are multiplied by k as well, so the
    // proportions hold when scaled. The function stays outside the unnamed namespace because Logo
    // draws the same car at 1.2.
    const auto P = [&](float x, float y) { return Vec{ox + x * k, oy + y * k}; };
    const auto B = [&](float x0, float y0, float x1, float y1) { return Box{ox + x0 * k, oy + y0 * k, ox + x1 * k, oy + y1 * k}; };
    const Shape body = RoundRect(B(10, 44, 86, 66), 10 * k);
    const Shape cabin = Grow(Polygon({P(28, 46), P(38, 30), P(60, 30), P(74, 46)}), 4 * k);
    const Shape windows = Union(Grow(Polygon({P(36, 44), P(42, 35), P(48, 35), P(48, 44)}), 1.5f * k),
                                Grow(Polygon({P(53, 44), P(53, 35), P(59, 35), P(66, 44)}), 1.5f * k));
    const Shape arches = Union(Circle(P(30, 66), 12 * k), Circle(P(68, 66), 12 * k));
    const Shape wheels = Union(Circle(P(30, 66), 8.5f * k), Circle(P(68, 66), 8.5f * k));
    // Wheels are added after the arches are cut, or they would be cut too. The radii of 12 and 8.5
    // leave a gap of 3.5 * k between wheel and body.
    return Union(Subtract(Union(body, cabin), Union(windows, arches)), wheels);
}

namespace {

// A film camera with a play mark: "watch a video".
Shape Video()
{
    const Shape body = RoundRect({12, 32, 62, 72}, 9);
    const Shape lens = Grow(Polygon({{60, 52}, {80, 38}, {80, 66}}), 4);
    const Shape reels = Union(Circle({25, 23}, 9), Circle({47, 23}, 9));
    const Shape play = Grow(Polygon({{31, 43}, {31, 61}, {45, 52}}), 1.5f);
    return Subtract(Union({body, lens, reels}), play);
}

Shape Question()
{
    const Vec c{48, 34};
    // From 180 to 400 degrees the hook passes over the top and ends at 400 - 360 = 40, the angle
    // at which the stem starts.
    const Shape hook = Arc(c, 16, 180, 400, 14);
    const Shape stem = Capsule(Polar(c, 16, 40), {48, 58}, 14);
    return Union({hook, stem, Circle({48, 76}, 8)});
}

// A loudspeaker, with its sound waves or crossed out.
Shape Speaker()
{
    const Shape box = RoundRect({14, 36, 34, 60}, 3);
    const Shape cone = Grow(Polygon({{32, 38}, {52, 20}, {52, 76}, {32, 58}}), 2);
    return Union(box, cone);
}

Shape SoundOn()
{
    return Union({Speaker(), Arc({52, 48}, 14, -45, 45, 8), Arc({52, 48}, 27, -45, 45, 8)});
}

Shape SoundOff() { return Union({Speaker(), Capsule({62, 36}, {84, 60}, 9), Capsule({84, 36}, {62, 60}, 9)}); }

// Two beamed quavers, or the same struck through.
Shape Notes()
{
    const Shape heads = Union(Rotate(Ellipse({30, 70}, 12, 9), {30, 70}, -20), Rotate(Ellipse({68, 62}, 12, 9), {68, 62}, -20));
    const Shape stems = Union(Capsule({40, 67}, {40, 24}, 7), Capsule({78, 59}, {78, 16}, 7));
    const Shape beam = Polygon({{37, 20}, {81, 12}, {81, 26}, {37, 34}});
    return Union({heads, stems, beam});
}

Shape MusicOff()
{
    const Shape slash = Capsule({16, 16}, {82, 82}, 9);
    // The slash is added after the cut, otherwise it would be removed itself. The gap of 6 is
    // narrower than the two 4-pixel outlines Glyph grows into it, so it fills with ink.
    return Union(Subtract(Notes(), Grow(slash, 6)), slash);
}

// The drift controls: big chunky arrows.
Shape ArrowLeft()
{
    const Shape head = Grow(Polygon({{28, 78}, {80, 30}, {80, 126}}), 8);
    const Shape shaft = RoundRect({70, 58, 134, 98}, 8);
    return Union(head, shaft);
}

} // namespace

void AddGlyphIcons(std::vector<SpriteArt>& out)
{
    out.push_back(GlyphSprite("icon_close", Close()));
    out.push_back(GlyphSprite("icon_play", Play()));
    out.push_back(GlyphSprite("icon_pause", Pause()));
    out.push_back(GlyphSprite("icon_home", Home()));
    out.push_back(GlyphSprite("icon_back", Back()));
    out.push_back(GlyphSprite("icon_settings", Gear()));
    out.push_back(GlyphSprite("icon_car", CarShape(0, 0, 1)));
    out.push_back(GlyphSprite("icon_video", Video()));
    out.push_back(GlyphSprite("icon_question", Question()));
    out.push_back(GlyphSprite("icon_sound", SoundOn()));
    out.push_back(GlyphSprite("icon_sound_off", SoundOff()));
    out.push_back(GlyphSprite("icon_music", Notes()));
    out.push_back(GlyphSprite("icon_music_off", MusicOff()));
    {
        SpriteArt left{"icon_arrow_left", Canvas(160, 160)};
        SpriteArt right{"icon_arrow_right", Canvas(160, 160)};
        const Paint face = Vertical(30, 130, white, Hex(0xdfe8ff));
        // Drawn directly because GlyphSprite takes no fill. The gradient is vertical, so mirroring
        // about x = 80, half of 160, needs no second paint.
        Glyph(left.canvas, ArrowLeft(), 6, face);
        Glyph(right.canvas, MirrorX(ArrowLeft(), 80), 6, face);
        out.push_back(std::move(left));
        out.push_back(std::move(right));
    }
}

} // namespace uiart
