#pragma once
// A contact sheet of everything the program draws, for looking at.

#include "Art.h"

namespace uiart {

// Every sprite at 1:1 on a checkerboard, sliced sprites also stretched
// through their nine-slice border, then the loose pictures.
Canvas ContactSheet(const std::vector<SpriteArt>& sprites, const std::vector<PictureArt>& pictures);
// Two screens put together from the art at the UI's 640 x 1136 design size:
// the garage, and a dialog over the dimmed garage.
Canvas MockScreens(const std::vector<SpriteArt>& sprites, const std::vector<PictureArt>& pictures);
// The named sprites only, blown up `zoom` times, pixel for pixel.
Canvas CloseUp(const std::vector<SpriteArt>& sprites, const std::vector<std::string>& names, int zoom);

} // namespace uiart
