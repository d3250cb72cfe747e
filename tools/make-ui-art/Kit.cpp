/*
 * Paints the layered looks that the sprite code shares, back to front on the caller's canvas. A
 * raised element is a shadow, an outline-coloured shape, a smaller lip, a shorter face, then gloss
 * and rim. The borders are simply what later fills leave uncovered, so the order of the fills
 * matters. The tone functions supply the colours, while symbols and solid objects follow the same
 * pattern with fewer layers.
 */
#include "Kit.h"

namespace uiart {

// The values are positional, in the order top, bottom, lip, outline; swapping two still compiles.
Tone YellowTone() { return {Hex(0xffe45c), Hex(0xffa817), Hex(0xe0700c), Hex(0x7a2e0a)}; }
Tone GreenTone() { return {Hex(0xa4f25a), Hex(0x4cc628), Hex(0x2c9418), Hex(0x134a14)}; }
Tone BlueTone() { return {Hex(0x7fd8ff), Hex(0x2ea4f5), Hex(0x1b6fd0), Hex(0x112f73)}; }
Tone RedTone() { return {Hex(0xff8a78), Hex(0xf0413a), Hex(0xb8222c), Hex(0x5c0d1c)}; }
Tone GreyTone() { return {Hex(0xd9dde8), Hex(0xa6adc2), Hex(0x7b8299), Hex(0x3a3e58)}; }
Tone PanelTone() { return {Hex(0xfffdf8), Hex(0xeef1fb), Hex(0xb9c0de), Hex(0x23275c)}; }
Tone DarkPanelTone() { return {Hex(0x4a4bb0), Hex(0x34358e), Hex(0x222466), Hex(0x0f1038)}; }

void DropShadow(Canvas& c, const Shape& shape, float drop, float soft, float alpha)
{
    c.Fill(Move(shape, {0, drop}), WithAlpha(palette::shadow, alpha), soft);
}

void Rim(Canvas& c, const Shape& shape, float inset, float depth, Rgba color)
{
    const Shape inner = Grow(shape, -inset);
    c.Fill(Subtract(inner, Move(inner, {0, depth})), color);
}

void Raised(Canvas& c, Box box, float radius, const Tone& tone, float outline, float lip, float gloss)
{
    const Shape outer = RoundRect(box, radius);
    DropShadow(c, outer, lip * 0.6f + 1, 3, 0.35f);
    c.Fill(outer, tone.outline);
    const Box inner = box.Inset(outline);
    // Taking the outline off the radius keeps inner and outer corners concentric; the floor of 1
    // covers an outline as wide as the radius or wider.
    const float r = std::max(radius - outline, 1.0f);
    c.Fill(RoundRect(inner, r), tone.lip);
    Box face = inner;
    // For a button box ending at y = 88 with outline 4 and lip 9, the lip ends at 84 and the face
    // at 75.
    face.y1 -= lip;
    const Shape faceShape = RoundRect(face, r);
    c.Fill(faceShape, Vertical(face.y0, face.y1, tone.top, tone.bottom));
    // Glossy cap over the upper part of the face.
    Box cap = face.Inset(std::max(3.0f, outline));
    cap.y1 = face.y0 + face.Height() * 0.48f;
    // A gloss of 0, as the panels pass, or a face too low for a visible cap skips the highlight.
    if (gloss > 0 && cap.Height() > 2) {
        const Shape capShape = RoundRect(cap, std::max(r - 3, 1.0f));
        c.Fill(capShape, Vertical(cap.y0, cap.y1, WithAlpha(white, gloss), WithAlpha(white, gloss * 0.15f)));
    }
    Rim(c, faceShape, 1, 2.5f, WithAlpha(white, 0.55f));
}

void RaisedDisc(Canvas& c, Vec centre, float radius, const Tone& tone, float outline, float lip)
{
    const Shape outer = Circle(centre, radius);
    DropShadow(c, outer, lip * 0.6f + 1, 3, 0.35f);
    c.Fill(outer, tone.outline);
    const float r = radius - outline;
    c.Fill(Circle(centre, r), tone.lip);
    // The face: the inner disc with its bottom pulled up by the lip.
    const Shape face = Intersect(Circle(centre, r), Circle({centre.x, centre.y - lip}, r));
    c.Fill(face, Vertical(centre.y - r, centre.y + r - lip, tone.top, tone.bottom));
    const float capR = r * 0.72f;
    const Shape cap = Intersect(Circle({centre.x, centre.y - lip * 0.5f - r * 0.22f}, capR),
                                HalfPlane({0, centre.y - lip * 0.5f}, {0, -1}));
    // Clipping to the face shrunk by 3 keeps a margin between the gloss and the face's edge.
    c.Fill(Intersect(cap, Grow(face, -3)),
           Vertical(centre.y - r, centre.y - lip * 0.5f, WithAlpha(white, 0.45f), WithAlpha(white, 0.06f)));
    Rim(c, face, 1, 2.5f, WithAlpha(white, 0.55f));
}

void Glyph(Canvas& c, const Shape& shape, float outline, const Paint& fill)
{
    const Shape edge = Grow(shape, outline);
    c.Fill(Move(edge, {0, 3}), WithAlpha(palette::shadow, 0.35f), 1.5f);
    // The grown shape also narrows holes: Home's 14-pixel door keeps 14 - 2 * 4 = 6 pixels open.
    c.Fill(edge, WithAlpha(palette::ink, 0.92f));
    c.Fill(shape, fill);
    // A faint shade at the bottom of the symbol gives it some volume.
    c.Fill(Subtract(shape, Move(shape, {0, -3})), WithAlpha(Hex(0xc9d3ff), 0.9f));
}

void Solid(Canvas& c, const Shape& shape, const Paint& face, Rgba outline, float outlineWidth)
{
    c.Fill(Grow(shape, outlineWidth), outline);
    c.Fill(shape, face);
}

} // namespace uiart
