#pragma once
// The game's look in one place: the shared colours (each raised element's
// four colours are its Tone) and the few recipes every sprite is made from:
// chunky outlined shapes with a soft shadow below, a darker lip at the
// bottom and a glossy highlight on top.

#include "Canvas.h"

namespace uiart {

namespace palette {
inline constexpr Rgba ink = Hex(0x1f1d4f);    // outlines of light things
inline constexpr Rgba shadow = Hex(0x0c0a2a); // drop shadows
inline constexpr Rgba gold = Hex(0xffc21a);
inline constexpr Rgba sky = Hex(0x3bb4ff);
inline constexpr Rgba red = Hex(0xf2453d);
} // namespace palette

// The four colours of a raised, glossy element.
struct Tone {
    Rgba top;     // face, upper end of its gradient
    Rgba bottom;  // face, lower end
    Rgba lip;     // the darker band under the face that makes it look thick
    Rgba outline;
};

Tone YellowTone();
Tone GreenTone();
Tone BlueTone();
Tone RedTone();
Tone GreyTone();
Tone PanelTone();
Tone DarkPanelTone();

// A soft shadow of `shape` `drop` pixels lower.
void DropShadow(Canvas& c, const Shape& shape, float drop, float soft, float alpha);
// A raised rounded element filling `box` (outline included); its face is
// `lip` pixels shorter than the box so the lip shows below it.
void Raised(Canvas& c, Box box, float radius, const Tone& tone, float outline, float lip, float gloss = 0.42f);
// The same for a disc.
void RaisedDisc(Canvas& c, Vec centre, float radius, const Tone& tone, float outline, float lip);
// A white symbol with a dark outline and a small shadow: reads on every button colour.
void Glyph(Canvas& c, const Shape& shape, float outline = 4, const Paint& fill = white);
// A coloured object: its outline, then its face.
void Solid(Canvas& c, const Shape& shape, const Paint& face, Rgba outline, float outlineWidth = 3.5f);
// A shine along the top inside of `shape`: a crescent between the shape and
// itself moved down by `depth`.
void Rim(Canvas& c, const Shape& shape, float inset, float depth, Rgba color);

} // namespace uiart
