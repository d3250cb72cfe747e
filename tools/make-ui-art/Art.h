#pragma once
// Everything the program draws: the UI atlas's sprites and the loose pictures.

#include "Canvas.h"

#include <array>
#include <string>
#include <vector>

namespace uiart {

struct SpriteArt {
    std::string name;
    Canvas canvas;
    // Nine-slice border in pixels: left, bottom, right, top (zero: not sliced).
    std::array<int, 4> border{0, 0, 0, 0};
};

struct PictureArt {
    std::string path; // below the resource root, e.g. "Texture/UI/coin.png"
    Canvas canvas;
};

// Frames that stretch: panels, buttons, bars, slots, pills, plain squares.
void AddFrameSprites(std::vector<SpriteArt>& out);
// White symbols for buttons (close, play, arrows, ...).
void AddGlyphIcons(std::vector<SpriteArt>& out);
// Coloured objects (coin, gem, lock, star, ...).
void AddObjectIcons(std::vector<SpriteArt>& out);
// Glows, bursts, sparks, the merge halves and the emblem.
void AddEffectSprites(std::vector<SpriteArt>& out);

std::vector<SpriteArt> MakeAtlasSprites();
std::vector<PictureArt> MakePictures();

// Shared by the atlas's icons and the loose pictures.
void DrawCoin(Canvas& c, Vec centre, float radius);
void DrawGift(Canvas& c, Box box, Rgba paper, Rgba ribbon);
// The car of icon_car, 96 pixels wide at scale 1, its box's corner at (x, y).
Shape CarShape(float x, float y, float scale);

} // namespace uiart
