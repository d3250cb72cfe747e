/*
 * Collects the atlas's sprites by passing one list through four functions.
 */
#include "Art.h"

namespace uiart {

std::vector<SpriteArt> MakeAtlasSprites()
{
    std::vector<SpriteArt> out;
    AddFrameSprites(out);
    AddGlyphIcons(out);
    AddObjectIcons(out);
    AddEffectSprites(out);
    return out;
}

} // namespace uiart
